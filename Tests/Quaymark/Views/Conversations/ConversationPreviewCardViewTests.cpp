// The tab-preview drawer's conversation card: what stands below the subtitle for each state of the
// body, the room it keeps while loading, its fonts, and the drawer choosing the card or the mini
// browser with their clicks.
#include "Foundation/SerialQueue.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Services/Conversations/ConversationPreviewService.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/TabPreviews/BrowserTabPreviewControlBar.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Views/Conversations/ConversationPreviewCardView.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QSemaphore>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

ConversationPreview cardThread(ConversationPreviewKind kind = ConversationPreviewKind::dived)
{
    DivedSidebarThreadInfo thread;
    thread.id = QStringLiteral("t1");
    thread.title = QStringLiteral("Release checklist");
    thread.updatedAt = QDateTime(QDate(2026, 3, 10), QTime(11, 0), Qt::UTC);
    return ConversationPreview{ConversationPreview::Thread{thread, kind}, std::nullopt, QStringLiteral("Quaymark")};
}

ConversationPreview cardNote()
{
    ConversationPreviewNote note;
    note.id = QUuid::createUuid();
    note.userID = QStringLiteral("obsidian");
    note.title = QStringLiteral("Plan");
    return ConversationPreview{ConversationPreview::Note{note}, std::nullopt, std::nullopt};
}

ConversationPreview cardClosedTab()
{
    BrowserClosedTabStore::Entry entry;
    entry.url = QStringLiteral("https://WWW.Example.org/gone");
    entry.title = QStringLiteral("Gone page");
    entry.bundleIdentifier = QStringLiteral("com.google.Chrome");
    return ConversationPreview{ConversationPreview::ClosedTab{entry}, std::nullopt, std::nullopt};
}

const QString kCardLongMessage = QStringLiteral(
    "The release needs the notarised build, the updated changelog, the screenshots of the new drawer, "
    "a last pass over the translations and, once all of that is in place, the tag on the main branch.");

using CardBody = ConversationPreviewCardView::Body;

struct CardFaceCase {
    const char* name;
    ConversationPreview conversation;
    std::optional<ConversationPreviewDetail> detail;
    CardBody body;
    int lines; // message lines drawn
};

class ConversationCardFaceTest : public ::testing::TestWithParam<CardFaceCase> {};

TEST_P(ConversationCardFaceTest, TheBlockBelowTheSubtitleFollowsTheBody)
{
    const CardFaceCase& k = GetParam();
    ConversationPreviewCardView card;
    card.setContent(k.conversation, QImage(), QStringLiteral("Title"), QStringLiteral("Quaymark · 5m"), k.detail, 14);
    EXPECT_EQ(card.shownBody(), k.body);
    EXPECT_EQ(card.messageLines().size(), k.lines);
    EXPECT_EQ(card.titleText(), QStringLiteral("Title"));
    EXPECT_EQ(card.subtitleText(), QStringLiteral("Quaymark · 5m"));
    EXPECT_EQ(card.width(), 240);
    const QFontMetricsF metrics(card.currentFonts().message);
    for (const QString& line : card.messageLines())
        EXPECT_LE(metrics.horizontalAdvance(line), 240 - 8 - 24) << qPrintable(line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversationCardFaceTest,
    ::testing::Values(
        CardFaceCase{"ThreadLoading", cardThread(), std::nullopt, CardBody::reservedLines, 0},
        CardFaceCase{"ThreadWithAShortMessage", cardThread(), ConversationPreviewDetail{QStringLiteral("Ship it")}, CardBody::message, 1},
        CardFaceCase{"ThreadWithALongMessageCutAtThreeLines", cardThread(), ConversationPreviewDetail{kCardLongMessage},
                     CardBody::message, 3},
        CardFaceCase{"LineBreaksInTheMessageCount", cardThread(ConversationPreviewKind::claude),
                     ConversationPreviewDetail{QStringLiteral("one\ntwo")}, CardBody::message, 2},
        CardFaceCase{"ThreadLoadedWithoutAMessage", cardThread(), ConversationPreviewDetail{}, CardBody::none, 0},
        CardFaceCase{"WorkBuddyShowsTitleAndSubtitleOnly", cardThread(ConversationPreviewKind::workBuddy), std::nullopt,
                     CardBody::none, 0},
        CardFaceCase{"NoteLoading", cardNote(), std::nullopt, CardBody::reservedLines, 0},
        CardFaceCase{"NoteWithItsExcerpt", cardNote(), ConversationPreviewDetail{QStringLiteral("Excerpt")}, CardBody::message, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversationCardTest, TheLoadingCardKeepsTheRoomOfThreeLinesAndShrinksToWhatArrives)
{
    ConversationPreviewCardView card;
    const auto heightWith = [&](const std::optional<ConversationPreviewDetail>& detail, std::optional<QString> subtitle) {
        card.setContent(cardThread(), QImage(), QStringLiteral("Title"), subtitle, detail, 14);
        return card.sizeHint().height();
    };
    const QString subtitle = QStringLiteral("Quaymark · 5m");
    const int loading = heightWith(std::nullopt, subtitle);
    const int threeLines = heightWith(ConversationPreviewDetail{kCardLongMessage}, subtitle);
    const int oneLine = heightWith(ConversationPreviewDetail{QStringLiteral("Ship it")}, subtitle);
    const int none = heightWith(ConversationPreviewDetail{}, subtitle);
    EXPECT_EQ(loading, threeLines) << "the card does not grow when a long message arrives";
    EXPECT_LT(oneLine, loading);
    EXPECT_LT(none, oneLine);
    // Without a subtitle a space keeps the line.
    EXPECT_EQ(heightWith(ConversationPreviewDetail{}, std::nullopt), none);
    EXPECT_EQ(card.subtitleText(), QStringLiteral(" "));
    // The last of three lines ends cut.
    heightWith(ConversationPreviewDetail{kCardLongMessage}, subtitle);
    EXPECT_TRUE(card.messageLines().last().endsWith(QChar(0x2026)));
}

TEST(ConversationCardTest, SmallPanelFontsStopAtTheCardsMinimumSizes)
{
    const auto small = ConversationPreviewCardView::fonts(8);
    EXPECT_EQ(small.title, QuaymarkFont::system(10, QFont::Medium));
    EXPECT_EQ(small.subtitle, QuaymarkFont::system(9));
    EXPECT_EQ(small.message, QuaymarkFont::system(9));
    const auto large = ConversationPreviewCardView::fonts(20);
    EXPECT_EQ(large.title, QuaymarkFont::system(20, QFont::Medium));
    EXPECT_EQ(large.subtitle, QuaymarkFont::system(16));
    EXPECT_EQ(large.message, QuaymarkFont::system(19));
}

class CardDrawerPictures final : public BrowserTabPreviewRecording {
public:
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget) override { co_return std::nullopt; }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString, QString) override { co_return std::nullopt; }
    void captureIfNeeded(const BrowserTabPreviewTarget&, int) override {}
    bool hasCaptureTask(const BrowserTabPreviewTarget&) const override { return false; }
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget) override { co_return; }
};

class ConversationCardInDrawerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConversationPreviewService::Environment environment;
        environment.home = home.path();
        environment.clock = &scheduler.clock();
        // The read waits while a test holds the gate (it is open otherwise).
        environment.lastMessageReader = [this](ConversationPreviewKind, const QString& id) {
            readGate.acquire();
            readGate.release();
            return std::optional<QString>(QStringLiteral("Last words of ") + id);
        };
        service = std::make_unique<ConversationPreviewService>(std::move(environment));
        session.setConversationService(service.get());
        BrowserTabPreviewDrawerView::Callbacks callbacks;
        callbacks.onActivate = [this](const BrowserTabPreviewTarget& t) { activated << t.id; };
        callbacks.onActivateConversation = [this](const ConversationPreview& c) { activated << c.identity(); };
        callbacks.onContentHeight = [this](const BrowserTabPreviewContentMeasurement& m) { reports << m; };
        view = std::make_unique<BrowserTabPreviewDrawerView>(session, placement, feedback, std::move(callbacks));
    }
    void TearDown() override
    {
        if (readGate.available() == 0)
            readGate.release();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    }
    void settle()
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QSemaphore readGate{1};
    QTemporaryDir home;
    ManualScheduler scheduler;
    CardDrawerPictures pictures;
    std::unique_ptr<ConversationPreviewService> service;
    BrowserTabPreviewSessionModel session{pictures, scheduler, true};
    BrowserTabPreviewDrawerPlacementModel placement;
    BrowserTabPreviewActionFeedbackModel feedback{scheduler};
    std::unique_ptr<BrowserTabPreviewDrawerView> view;
    QStringList activated;
    QList<BrowserTabPreviewContentMeasurement> reports;
};

TEST_F(ConversationCardInDrawerTest, AConversationIsDrawnAsACardThatReportsItsHeightAndActivatesOnAClick)
{
    const ConversationPreview conversation = cardThread();
    placement.beginHover(QRectF(0, 0, 10, 10));
    // The last message is still being read while the card first shows.
    readGate.acquire();
    session.select(conversation);
    EXPECT_TRUE(view->showsCard());
    EXPECT_FALSE(view->page()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->addressPill()->isVisibleTo(view.get()));
    EXPECT_EQ(view->card()->titleText(), QStringLiteral("Release checklist"));
    EXPECT_EQ(view->card()->subtitleText(), session.displayedURL().value_or(QString()));
    EXPECT_TRUE(view->card()->subtitleText().startsWith(QStringLiteral("Quaymark \u00B7 ")));
    EXPECT_EQ(view->card()->shownBody(), CardBody::reservedLines);
    const int loadingHeight = view->card()->sizeHint().height();

    readGate.release();
    settle();
    EXPECT_EQ(view->card()->shownBody(), CardBody::message);
    EXPECT_EQ(view->card()->messageLines(), QStringList{QStringLiteral("Last words of t1")});
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().targetID, std::optional<QString>(QStringLiteral("thread:t1")));
    EXPECT_EQ(reports.last().generation, placement.measurementGeneration());
    EXPECT_EQ(reports.last().height, view->card()->sizeHint().height() + 2 * BrowserTabPreviewDrawerView::cardPadding)
        << "the card padded 10 on every side";
    EXPECT_LT(view->card()->sizeHint().height(), loadingHeight) << "one line instead of the three reserved";

    QTest::mouseClick(view->card(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(activated, QStringList{QStringLiteral("thread:t1")});
}

TEST_F(ConversationCardInDrawerTest, ARecentlyClosedTabIsDrawnInTheMiniBrowserWithoutTheActionBar)
{
    session.select(cardClosedTab());
    settle();
    EXPECT_FALSE(view->showsCard());
    EXPECT_TRUE(view->page()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->controlBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->addressPill()->domain(), std::optional<QString>(QStringLiteral("example.org")));
    QTest::mouseClick(view->page(), Qt::LeftButton);
    EXPECT_EQ(activated, QStringList{QStringLiteral("closedTab:https://WWW.Example.org/gone")});
    // A tab afterwards brings the action bar back.
    BrowserTabPreviewTarget tab;
    tab.key.tabID = QStringLiteral("1");
    tab.id = QStringLiteral("chrome:1");
    tab.url = QStringLiteral("https://example.com/");
    session.select(tab);
    EXPECT_TRUE(view->controlBar()->isVisibleTo(view.get()));
    EXPECT_FALSE(session.conversation());
}

struct ClosedDomainCase {
    const char* name;
    QString url;
    QString domain;
};

class ClosedTabDomainTest : public ::testing::TestWithParam<ClosedDomainCase> {};

TEST_P(ClosedTabDomainTest, TheHostWithoutOneLeadingWwwElseTheStoredAddress)
{
    EXPECT_EQ(BrowserTabPreviewDrawerView::closedTabDomain(GetParam().url), GetParam().domain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedTabDomainTest,
    ::testing::Values(ClosedDomainCase{"CapitalsAndWww", QStringLiteral("https://WWW.Example.org/a"), QStringLiteral("example.org")},
                      ClosedDomainCase{"OnlyOneWww", QStringLiteral("https://www.www.example.org/"), QStringLiteral("www.example.org")},
                      ClosedDomainCase{"NoHost", QStringLiteral("about:blank"), QStringLiteral("about:blank")},
                      ClosedDomainCase{"NotAnAddress", QStringLiteral("::not a url::"), QStringLiteral("::not a url::")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quaymark
