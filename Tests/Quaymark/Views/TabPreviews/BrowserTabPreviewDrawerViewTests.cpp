// The tab-preview drawer's content: what it shows for the session's state, its height reports,
// its clicks, and the control bar's buttons.
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/TabPreviews/BrowserTabPreviewControlBar.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"

#include "Support/TestPngBytes.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QDeadlineTimer>
#include <QThread>

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class DrawerViewPictures final : public BrowserTabPreviewRecording {
public:
    std::optional<BrowserTabPreviewRecord> record;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget) override
    {
        const auto answer = record;
        co_return answer;
    }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString, QString) override { co_return std::nullopt; }
    void captureIfNeeded(const BrowserTabPreviewTarget&, int) override {}
    bool hasCaptureTask(const BrowserTabPreviewTarget&) const override { return false; }
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget) override { co_return; }
};

BrowserTabPreviewTarget dvTab(const QString& tab, const QString& url)
{
    BrowserTabPreviewTarget t;
    t.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    t.key.tabID = tab;
    t.key.browserWindowID = QStringLiteral("4");
    t.key.navigationFingerprint = url;
    t.id = QStringLiteral("chrome:4:") + tab;
    t.title = QStringLiteral("Page ") + tab;
    t.url = url;
    return t;
}

class BrowserTabPreviewDrawerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BrowserTabPreviewDrawerView::Callbacks callbacks;
        callbacks.onActivate = [this](const BrowserTabPreviewTarget& t) { activated << t.id; };
        callbacks.performAction = [this](BrowserTabPreviewDrawerAction a, QWidget* button) { performed << std::pair(a, button); };
        callbacks.onContentHeight = [this](const BrowserTabPreviewContentMeasurement& m) { reports << m; };
        view = std::make_unique<BrowserTabPreviewDrawerView>(session, placement, feedback, std::move(callbacks));
        view->resize(view->sizeHint());
    }
    void settle() { QCoreApplication::processEvents(); }
    void showRecord(const BrowserTabPreviewTarget& target)
    {
        BrowserTabPreviewRecord r;
        r.image = QImage(480, 300, QImage::Format_RGB32);
        r.image.fill(Qt::red);
        r.url = target.url;
        r.title = target.title;
        r.key = target.key;
        r.capturedAt = QDateTime::currentDateTimeUtc();
        pictures.record = r;
        session.select(target);
        settle();
    }

    ManualScheduler scheduler;
    DrawerViewPictures pictures;
    BrowserTabPreviewSessionModel session{pictures, scheduler, true};
    BrowserTabPreviewDrawerPlacementModel placement;
    BrowserTabPreviewActionFeedbackModel feedback{scheduler};
    std::unique_ptr<BrowserTabPreviewDrawerView> view;
    QStringList activated;
    QList<std::pair<BrowserTabPreviewDrawerAction, QWidget*>> performed;
    QList<BrowserTabPreviewContentMeasurement> reports;
};

TEST_F(BrowserTabPreviewDrawerViewTest, ReportsItsHeightForTheShownTabAndGenerationAfterTheLayoutOnly)
{
    settle();
    EXPECT_TRUE(reports.isEmpty()) << "nothing shown: nothing reported";
    const auto a = dvTab(QStringLiteral("1"), QStringLiteral("https://a.example/"));
    placement.beginHover(QRectF(0, 0, 10, 10));
    session.select(a);
    EXPECT_TRUE(reports.isEmpty()) << "not from inside the change";
    settle();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].targetID, BrowserTabPreviewCache::logicalIdentity(a.key));
    EXPECT_EQ(reports[0].generation, placement.measurementGeneration());
    // Header 24 + 2 x 6, the 162.5-point page rounded up to whole pixels; no permission bar.
    EXPECT_EQ(reports[0].height, 36 + 163);
    // A new generation for the same content is reported again; an unchanged one is not.
    placement.beginHover(QRectF(0, 0, 10, 10));
    settle();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1].generation, reports[0].generation + 1);
    session.updateTarget(a);
    settle();
    EXPECT_EQ(reports.size(), 2);
}

TEST_F(BrowserTabPreviewDrawerViewTest, AMeasurementOfContentNoLongerShownIsDropped)
{
    session.select(dvTab(QStringLiteral("1"), QStringLiteral("https://a.example/")));
    session.close();
    settle();
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(BrowserTabPreviewDrawerViewTest, ThePageShowsThePictureAndAClickActivatesTheShownTab)
{
    const auto a = dvTab(QStringLiteral("1"), QStringLiteral("https://www.Docs.Example.com/x"));
    QTest::mouseClick(view->page(), Qt::LeftButton);
    EXPECT_TRUE(activated.isEmpty()) << "nothing shown";
    showRecord(a);
    EXPECT_TRUE(view->page()->showsPicture());
    EXPECT_EQ(view->addressPill()->domain(), QStringLiteral("docs.example.com"));
    EXPECT_TRUE(view->permissionBar()->isHidden() || !view->permissionBar()->isVisibleTo(view.get()));
    QTest::mouseClick(view->page(), Qt::LeftButton);
    EXPECT_EQ(activated, QStringList{a.id});
}

TEST_F(BrowserTabPreviewDrawerViewTest, WithoutScreenRecordingThePlaceholderAndTheRequestBarShow)
{
    BrowserTabPreviewSessionModel blind(pictures, scheduler, false);
    BrowserTabPreviewDrawerView other(blind, placement, feedback, {});
    const auto a = dvTab(QStringLiteral("1"), QStringLiteral("https://a.example/"));
    blind.select(a);
    settle();
    EXPECT_FALSE(other.page()->showsPicture());
    EXPECT_TRUE(other.permissionBar()->isVisibleTo(&other));
    EXPECT_EQ(other.permissionBar()->state(), ScreenRecordingEffectiveState::unavailable);
    EXPECT_GT(other.sizeHint().height(), view->sizeHint().height()) << "the bar adds to the height";
}

struct DomainCase {
    const char* name;
    std::optional<QString> url;
    std::optional<QString> displayed;
    std::optional<QString> expected;
};

class BrowserTabPreviewDomainTest : public ::testing::TestWithParam<DomainCase> {};

TEST_P(BrowserTabPreviewDomainTest, TheHeaderNamesTheHostWithoutOneLeadingWww)
{
    std::optional<BrowserTabPreviewTarget> target;
    if (GetParam().url) {
        target = dvTab(QStringLiteral("1"), *GetParam().url);
    }
    EXPECT_EQ(BrowserTabPreviewDrawerView::domain(target, GetParam().displayed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserTabPreviewDomainTest,
    ::testing::Values(
        DomainCase{"Host", QStringLiteral("https://example.com/a"), std::nullopt, QStringLiteral("example.com")},
        DomainCase{"CapitalsAndWww", QStringLiteral("https://WWW.Example.COM/"), std::nullopt, QStringLiteral("example.com")},
        DomainCase{"OnlyOneWww", QStringLiteral("https://www.www.example.com/"), std::nullopt, QStringLiteral("www.example.com")},
        DomainCase{"NoHost", QStringLiteral("about:blank"), QStringLiteral("about:blank"), QStringLiteral("about:blank")},
        DomainCase{"NothingShown", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTabPreviewPageTip, LeavesOutTheEmptyLines)
{
    EXPECT_EQ(BrowserTabPreviewDrawerView::pageTip(QStringLiteral("T"), QStringLiteral("u")), QStringLiteral("T\nu"));
    EXPECT_EQ(BrowserTabPreviewDrawerView::pageTip(QString(), QStringLiteral("u")), QStringLiteral("u"));
    EXPECT_EQ(BrowserTabPreviewDrawerView::pageTip(QStringLiteral("T"), std::nullopt), QStringLiteral("T"));
    EXPECT_EQ(BrowserTabPreviewDrawerView::pageTip(QString(), QString()), QString());
}

TEST_F(BrowserTabPreviewDrawerViewTest, AFailedActionShowsItsNoteUntilTheFeedbackClears)
{
    struct Case {
        const char* name;
        bool panelAnimation;
        bool reduceMotion;
        bool eases;
    };
    const Case cases[] = {
        {"animated", true, false, true},
        {"reduce motion", true, true, false},
        {"panel animation off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuaymarkMotion::setPanelAnimationEnabledProvider([on = c.panelAnimation] { return on; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        auto* bubble = view->feedbackBubble();
        auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(bubble->graphicsEffect());
        ASSERT_NE(opacity, nullptr);
        EXPECT_TRUE(bubble->isHidden());
        feedback.show({BrowserTabPreviewDrawerAction::copyTitleAndLink, BrowserTabPreviewActionFeedback::Kind::failed});
        EXPECT_FALSE(bubble->isHidden());
        EXPECT_EQ(bubble->text(), QStringLiteral("Copy Failed. Try Again"));
        EXPECT_TRUE(bubble->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Eased in from transparent, or fully there at once.
        if (c.eases) {
            EXPECT_LT(opacity->opacity(), 1.0);
        } else {
            EXPECT_EQ(opacity->opacity(), 1.0);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return opacity->opacity() == 1.0; }, 10000));
        scheduler.advance(BrowserTabPreviewActionFeedbackModel::shownFor);
        // Eased out before it hides, or gone at once.
        EXPECT_EQ(bubble->isHidden(), !c.eases);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bubble->isHidden(); }, 10000));
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
    quaymark::testing::forceReduceMotion(std::nullopt);
}

// --- the control bar ----------------------------------------------------------------------------

TEST_F(BrowserTabPreviewDrawerViewTest, OnlyTheCopyButtonShowsTheCheckWhileCopied)
{
    const auto& buttons = view->controlBar()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    for (auto* button : buttons)
        EXPECT_FALSE(button->isBadgeVisible());
    feedback.setCopied(true);
    for (auto* button : buttons)
        EXPECT_EQ(button->isBadgeVisible(), button->action() == BrowserTabPreviewDrawerAction::copyTitleAndLink);
    feedback.clear();
    for (auto* button : buttons)
        EXPECT_FALSE(button->isBadgeVisible());
}

TEST(BrowserTabPreviewControlBarTest, AClickHandsItsActionAndButtonToTheNewestCallback)
{
    BrowserTabPreviewControlBar bar;
    QList<BrowserTabPreviewDrawerAction> old;
    QList<std::pair<BrowserTabPreviewDrawerAction, QWidget*>> seen;
    bar.update(false, [&](BrowserTabPreviewDrawerAction a, QWidget*) { old << a; });
    bar.update(false, [&](BrowserTabPreviewDrawerAction a, QWidget* b) { seen << std::pair(a, b); });
    const QList<BrowserTabPreviewDrawerAction> order{BrowserTabPreviewDrawerAction::reload,
                                                     BrowserTabPreviewDrawerAction::copyTitleAndLink,
                                                     BrowserTabPreviewDrawerAction::more};
    for (int i = 0; i < 3; ++i) {
        auto* button = bar.buttons()[i];
        EXPECT_EQ(button->action(), order[i]);
        EXPECT_EQ(button->size(), QSize(22, 22));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->accessibleName(), BrowserTabPreviewDrawerActions::helpText(order[i]));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(seen.size(), i + 1);
        EXPECT_EQ(seen[i], std::pair(order[i], static_cast<QWidget*>(button)));
    }
    EXPECT_TRUE(old.isEmpty());
    EXPECT_EQ(bar.size(), QSize(82, 22));
}

TEST(BrowserTabPreviewActionButtonTest, ThePointerTurnsTheIconToTheAccentColour)
{
    BrowserTabPreviewActionButton button(BrowserTabPreviewDrawerAction::reload);
    const QColor resting = button.iconColor();
    EXPECT_EQ(resting, QuaymarkSystemColors::secondaryLabel().resolve());
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.iconColor(), QuaymarkThemeColors::controlAccentNSColor().resolve());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.iconColor(), resting);
}

TEST(BrowserTabPreviewActionButtonTest, TheCheckSitsAtTheBottomTrailingCorner)
{
    BrowserTabPreviewActionButton button(BrowserTabPreviewDrawerAction::copyTitleAndLink);
    button.show(); // resizes reach a shown button at once
    const QLabel* badge = button.checkBadge();
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->geometry(), QRect(11, 11, 11, 11));
    button.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(badge->geometry(), QRect(0, 11, 11, 11)) << "trailing is the left in right-to-left layouts";
    button.setFixedSize(30, 26);
    EXPECT_EQ(badge->geometry().bottomLeft(), QPoint(0, 25));
    button.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(badge->geometry().bottomRight(), QPoint(29, 25));
}

TEST(BrowserTabPreviewActionButtonTest, ItsClearFaceIsRoundAtHalfItsSmallerSide)
{
    BrowserTabPreviewActionButton button(BrowserTabPreviewDrawerAction::more);
    EXPECT_EQ(button.cornerRadius(), 11.0);
    for (const QSize size : {QSize(30, 22), QSize(22, 40), QSize(40, 30)}) {
        button.setFixedSize(size);
        EXPECT_EQ(button.cornerRadius(), std::min(size.width(), size.height()) / 2.0) << size.width() << "x" << size.height();
    }
    // Nothing fills the face: outside the icon the button leaves what is underneath.
    button.setFixedSize(22, 22);
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(drawn, 0) << "the icon is drawn";
    for (const QPoint corner : {QPoint(0, 0), QPoint(21, 0), QPoint(0, 21), QPoint(21, 21), QPoint(11, 0), QPoint(0, 11)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

TEST_F(BrowserTabPreviewDrawerViewTest, DrawsItsHeaderPillAndPlateWithTheSharedChromeAndShowsTheTabLoading)
{
    BrowserTabLoadingObserver loading(scheduler);
    BrowserTabPreviewDrawerView::Callbacks callbacks;
    callbacks.loading = &loading;
    callbacks.scheduler = &scheduler;
    BrowserTabPreviewDrawerView shown(session, placement, feedback, std::move(callbacks));
    shown.resize(shown.sizeHint());
    shown.show();
    const auto tab = dvTab(QStringLiteral("7"), QStringLiteral("https://www.docs.example.com/a"));
    session.select(tab);
    settle();
    // The header is the toolbar strip, bleeding 10 at the sides and 6 above and below the pill.
    ASSERT_NE(shown.header(), nullptr);
    EXPECT_EQ(shown.header()->height(), 36);
    EXPECT_EQ(shown.addressPill()->mapTo(shown.header(), QPoint(0, 0)), QPoint(10, 6));
    EXPECT_EQ(shown.addressPill()->domain(), QStringLiteral("docs.example.com"));
    EXPECT_FALSE(shown.addressPill()->showsTitle());
    // No picture: the placeholder shows the site icon's plate (here the globe).
    ASSERT_NE(shown.page()->faviconPlate(), nullptr);
    EXPECT_TRUE(shown.page()->faviconPlate()->isVisible());
    EXPECT_TRUE(shown.page()->faviconPlate()->showsGlobe());

    EXPECT_FALSE(shown.addressPill()->isLoading());
    loading.markReloading(QStringLiteral("accessibility:4:7")); // the same tab key as "chrome:4:7"
    EXPECT_TRUE(shown.addressPill()->isLoading());
    EXPECT_TRUE(shown.addressPill()->loadingIndicator()->isVisible());
    scheduler.advance(std::chrono::milliseconds(2500));
    EXPECT_FALSE(shown.addressPill()->isLoading());
    loading.setScannedLoadingTabIDs({QStringLiteral("4:7")});
    EXPECT_TRUE(shown.addressPill()->isLoading());
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

// The tab's favicon, decoded off the main thread through the program's favicon store, reaches the
// plate and the pill once it lands.
TEST_F(BrowserTabPreviewDrawerViewTest, TheTabsFaviconReachesThePlateAndThePillOnceDecoded)
{
    auto tab = dvTab(QStringLiteral("8"), QStringLiteral("https://example.com/favicon-plate"));
    tab.faviconData = quaymark::test::pngOfColour(QColor(10, 200, 30), QSize(13, 11));
    session.select(tab);
    WebFaviconPlate* plate = view->page()->faviconPlate();
    ASSERT_NE(plate, nullptr);
    // The plate and the pill each take the decoded icon as it reaches them, one after the other.
    for (const QDeadlineTimer deadline(std::chrono::minutes(1));
         (plate->showsGlobe() || !view->addressPill()->showsSiteIcon()) && !deadline.hasExpired();) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_FALSE(plate->showsGlobe());
    EXPECT_EQ(plate->image().pixelColor(plate->image().width() / 2, plate->image().height() / 2), QColor(10, 200, 30));
    EXPECT_TRUE(view->addressPill()->showsSiteIcon()) << "the pill's icon lands too";
}

} // namespace
} // namespace quaymark
