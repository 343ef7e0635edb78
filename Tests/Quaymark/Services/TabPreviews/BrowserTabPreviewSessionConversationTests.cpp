// The tab-preview session showing conversations, notes and recently closed tabs: their titles and
// subtitles, the body published only for the current selection, and a closed tab's last picture.
#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"
#include "Services/Conversations/ConversationPreviewService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include <QCoreApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// Closed tabs' pictures by address; the reads are counted.
class SessionCardPictures final : public BrowserTabPreviewRecording {
public:
    QHash<QString, QImage> byURL;
    QStringList reads;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget) override { co_return std::nullopt; }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString url, QString browser) override
    {
        reads << url + u' ' + browser;
        std::optional<BrowserTabPreviewRecord> record;
        if (byURL.contains(url)) {
            record.emplace();
            record->image = byURL.value(url);
            record->url = url;
        }
        co_return record;
    }
    void captureIfNeeded(const BrowserTabPreviewTarget&, int) override {}
    bool hasCaptureTask(const BrowserTabPreviewTarget&) const override { return false; }
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget) override { co_return; }
};

// Last messages that wait while their id is held.
struct SessionCardBodies {
    QMutex lock;
    QWaitCondition wake;
    QSet<QString> held;
    std::optional<QString> read(const QString& id)
    {
        QMutexLocker locker(&lock);
        while (held.contains(id))
            wake.wait(&lock);
        return QStringLiteral("said in ") + id;
    }
    void release(const QString& id)
    {
        QMutexLocker locker(&lock);
        held.remove(id);
        wake.wakeAll();
    }
};

const QDateTime kSessionCardNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

ConversationPreview sessionCardThread(const QString& id)
{
    DivedSidebarThreadInfo thread;
    thread.id = id;
    thread.title = QStringLiteral("Thread ") + id;
    thread.updatedAt = kSessionCardNow.addSecs(-300);
    return ConversationPreview{ConversationPreview::Thread{thread, ConversationPreviewKind::dsh}, std::nullopt, QStringLiteral("Harbour")};
}

ConversationPreview sessionCardNote(const QString& userID, std::optional<QDateTime> editedAt)
{
    ConversationPreviewNote note;
    note.id = QUuid::createUuid();
    note.userID = userID;
    note.title = QStringLiteral("Reading list");
    note.editedAt = editedAt;
    return ConversationPreview{ConversationPreview::Note{note}, std::nullopt, std::nullopt};
}

ConversationPreview sessionCardClosedTab(const QString& url)
{
    BrowserClosedTabStore::Entry entry;
    entry.url = url;
    entry.title = QStringLiteral("Closed page");
    entry.bundleIdentifier = QStringLiteral("com.google.Chrome");
    return ConversationPreview{ConversationPreview::ClosedTab{entry}, std::nullopt, std::nullopt};
}

class SessionConversationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scheduler.manualClock().setWallTime(kSessionCardNow);
        ConversationPreviewService::Environment environment;
        environment.home = home.path();
        environment.clock = &scheduler.clock();
        environment.lastMessageReader = [held = bodies](ConversationPreviewKind, const QString& id) { return held->read(id); };
        service = std::make_unique<ConversationPreviewService>(std::move(environment));
        session.setConversationService(service.get());
    }
    void TearDown() override
    {
        {
            QMutexLocker locker(&bodies->lock);
            bodies->held.clear();
            bodies->wake.wakeAll();
        }
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    }
    void deliver()
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    ManualScheduler scheduler;
    std::shared_ptr<SessionCardBodies> bodies = std::make_shared<SessionCardBodies>();
    std::unique_ptr<ConversationPreviewService> service;
    SessionCardPictures pictures;
    BrowserTabPreviewSessionModel session{pictures, scheduler, true};
};

TEST_F(SessionConversationTest, EachKindOfCardHasItsTitleAndSubtitle)
{
    const ConversationPreview thread = sessionCardThread(QStringLiteral("t"));
    session.select(thread);
    EXPECT_EQ(session.displayedTitle(), QStringLiteral("Thread t"));
    EXPECT_EQ(session.displayedURL(), service->subtitle(std::get<ConversationPreview::Thread>(thread.source).thread,
                                                        QStringLiteral("Harbour")));
    EXPECT_EQ(session.contentIdentity(), std::optional<QString>(QStringLiteral("thread:t")));

    const QDateTime edited = kSessionCardNow.addSecs(-7200);
    const struct {
        ConversationPreview note;
        QString subtitle;
    } notes[] = {
        {sessionCardNote(QStringLiteral("obsidian"), std::nullopt), QStringLiteral("Obsidian")},
        {sessionCardNote(QStringLiteral("notion-user"), std::nullopt), QStringLiteral("Notion")},
        {sessionCardNote(QStringLiteral("obsidian"), edited), service->relativeTime(edited)},
    };
    for (const auto& k : notes) {
        session.select(k.note);
        EXPECT_EQ(session.displayedTitle(), QStringLiteral("Reading list"));
        EXPECT_EQ(session.displayedURL(), std::optional<QString>(k.subtitle));
        EXPECT_TRUE(session.contentIdentity()->startsWith(QStringLiteral("notion:")));
        EXPECT_FALSE(session.target());
    }

    session.select(sessionCardClosedTab(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(session.displayedTitle(), QStringLiteral("Closed page"));
    EXPECT_EQ(session.displayedURL(), std::optional<QString>(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(session.contentIdentity(), std::optional<QString>(QStringLiteral("closedTab:https://example.org/x")));
}

TEST_F(SessionConversationTest, ABodyArrivingAfterTheSelectionMovedOnIsRememberedButNotShown)
{
    const ConversationPreview a = sessionCardThread(QStringLiteral("a"));
    const ConversationPreview b = sessionCardThread(QStringLiteral("b"));
    {
        QMutexLocker locker(&bodies->lock);
        bodies->held.insert(QStringLiteral("a"));
    }
    session.select(a);
    EXPECT_FALSE(session.conversationDetail()) << "loading";
    session.select(b);
    // A's load is still held: only B's can be waited for.
    ASSERT_TRUE(waitUntil([&] { return service->readyDetail(b).has_value(); }));
    ASSERT_TRUE(session.conversationDetail());
    EXPECT_EQ(session.conversationDetail()->lastMessage, std::optional<QString>(QStringLiteral("said in b")));
    bodies->release(QStringLiteral("a"));
    deliver();
    EXPECT_EQ(session.conversationDetail()->lastMessage, std::optional<QString>(QStringLiteral("said in b")));
    // A's body is ready the next time A is shown: at once, without a load.
    ASSERT_TRUE(service->readyDetail(a));
    {
        QMutexLocker locker(&bodies->lock);
        bodies->held.insert(QStringLiteral("a"));
    }
    session.select(a);
    ASSERT_TRUE(session.conversationDetail());
    EXPECT_EQ(session.conversationDetail()->lastMessage, std::optional<QString>(QStringLiteral("said in a")));
    // Closing forgets the card.
    session.close();
    EXPECT_FALSE(session.conversation());
    EXPECT_FALSE(session.conversationDetail());
    EXPECT_FALSE(session.contentIdentity());
}

TEST_F(SessionConversationTest, AClosedTabShowsItsLastPictureOnlyWithScreenRecording)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    pictures.byURL.insert(QStringLiteral("https://example.org/x"), picture);
    session.select(sessionCardClosedTab(QStringLiteral("https://example.org/x")));
    deliver();
    EXPECT_EQ(pictures.reads, QStringList{QStringLiteral("https://example.org/x com.google.Chrome")});
    EXPECT_EQ(session.image(), picture);
    EXPECT_FALSE(session.isLoading());
    EXPECT_FALSE(session.conversationDetail()) << "closed tabs have no body";

    BrowserTabPreviewSessionModel blind(pictures, scheduler, false);
    blind.setConversationService(service.get());
    blind.select(sessionCardClosedTab(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(pictures.reads.size(), 1) << "nothing read without the permission";
    EXPECT_TRUE(blind.image().isNull());
    EXPECT_EQ(blind.displayedTitle(), QStringLiteral("Closed page"));
}

} // namespace
} // namespace quaymark
