// The tab-preview drawer's hover rules (dwell, retargeting, following a row under a resting
// pointer, closing), its window frame and its actions, on the manual clock with the real drawer
// windows, fake rows and a fake picture source.
#include "Quaymark/App/Panel/PanelFixture.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

class TabPreviewNoPictures final : public BrowserTabPreviewRecording {
public:
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget) override { co_return std::nullopt; }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString, QString) override { co_return std::nullopt; }
    void captureIfNeeded(const BrowserTabPreviewTarget&, int) override {}
    bool hasCaptureTask(const BrowserTabPreviewTarget&) const override { return false; }
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget) override { co_return; }
};

// Rows as the panel reports them: top-left global frames, the 6-point rule of the frame store.
class TabPreviewFakeRows final : public BrowserTabPreviewRowFrames {
public:
    QList<Row> rows;
    std::optional<QRectF> area;

    std::optional<Row> nearest(QPointF p, bool tabsOnly) const
    {
        std::optional<Row> best;
        double bestDistance = 0;
        for (const Row& row : rows) {
            if (p.x() < row.frame.left() || p.x() > row.frame.right() || (tabsOnly && !row.target))
                continue;
            const double d = p.y() < row.frame.top() ? row.frame.top() - p.y() : p.y() > row.frame.bottom() ? p.y() - row.frame.bottom() : 0;
            if (d > 6 || (best && d >= bestDistance))
                continue;
            best = row;
            bestDistance = d;
        }
        return best;
    }
    std::optional<Row> nearestTabRow(QPointF p) const override { return nearest(p, true); }
    std::optional<Row> nearestAnyRow(QPointF p) const override { return nearest(p, false); }
    std::optional<QRectF> browserAreaFrame() const override { return area; }
};

BrowserTabPreviewTarget tpTab(const QString& tab, const QString& url, const QString& title)
{
    BrowserTabPreviewTarget t;
    t.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    t.key.ownerPID = 300;
    t.key.windowID = 77;
    t.key.tabID = tab;
    t.key.browserWindowID = QStringLiteral("9");
    t.key.navigationFingerprint = url;
    t.id = QStringLiteral("chrome:9:") + tab;
    t.ownerPID = 300;
    t.windowID = 77;
    t.title = title;
    t.url = url;
    return t;
}

// Top-left global frames: three rows in the list area left of the drawer.
const QRectF kRowA{20, 300, 330, 28};
const QRectF kRowB{20, 328, 330, 28};
const QRectF kRowC{20, 356, 330, 28};
const QRectF kArea{16, 100, 340, 700};
const QPointF kOnA{100, 314};
const QPointF kOnB{100, 342};
const QPointF kFarAway{1000, 820};

class BrowserTabPreviewDrawerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        tabs().installSession(pictures, scheduler, true);
        tabs().setRowFrames(&rows);
        rows.area = kArea;
        rows.rows = {{a.id, a, kRowA}, {b.id, b, kRowB}, {c.id, c, kRowC}};
        auto& ops = tabs().operations;
        ops.resolve = [this](const BrowserTabPreviewTarget& t) -> std::optional<BrowserTabPreviewResolvedTarget> {
            if (gone.contains(t.id))
                return std::nullopt;
            if (genericTabs.contains(t.id))
                return BrowserTabPreviewResolvedTarget::generic(genericTabs.value(t.id));
            ChromeTabInfo tab;
            tab.id = t.key.tabID;
            tab.title = t.title;
            tab.url = t.url.value_or(QString());
            return BrowserTabPreviewResolvedTarget::chrome(tab);
        };
        ops.select = [this](const BrowserTabPreviewResolvedTarget& r) { calls << QStringLiteral("select ") + tabTitle(r); };
        ops.reload = [this](const BrowserTabPreviewResolvedTarget& r) { calls << QStringLiteral("reload ") + tabTitle(r); };
        ops.writeClipboard = [this](const QString& text) {
            calls << QStringLiteral("clipboard ") + text;
            return clipboardTakes;
        };
        ops.beep = [this] { calls << QStringLiteral("beep"); };
        ops.liveWebURLs = [this](const GenericTabInfo& tab, std::function<void(const QList<GenericTabWebLocation>&)> answer) {
            calls << QStringLiteral("live ") + tab.title;
            pendingLiveAnswer = std::move(answer);
        };
        tabs().closeOtherDrawers = [this] { calls << QStringLiteral("close others"); };
        notifications.observe(BrowserTabPreviewDrawerController::didShowNotification, &context,
                              [this](const Notification&) { ++shows; });
    }
    void TearDown() override { drawers.reset(); }

    static QString tabTitle(const BrowserTabPreviewResolvedTarget& r)
    {
        return r.asChrome() ? r.asChrome()->title : r.asGeneric()->title;
    }
    BrowserTabPreviewDrawerController& tabs() { return drawers->browserTabPreview(); }
    HoverDrawerController& drawer() { return tabs().drawer(); }
    void advance(double s)
    {
        scheduler.advance(seconds(s));
        QCoreApplication::processEvents();
    }
    void pointAt(QPointF topLeft) { desktop->movePointer(platform::ScreenGeometry::toAppKit(topLeft, kPrimaryFrame)); }
    // The content's report for what the session shows now.
    void measure(double height = 199)
    {
        tabs().contentHeightDidChange({tabs().session()->contentIdentity(), tabs().placement()->measurementGeneration(), height});
    }
    void openOn(const BrowserTabPreviewTarget& t, QPointF at, const QRectF& frame)
    {
        pointAt(at);
        tabs().hover(t, true, frame);
        advance(0.4);
        measure();
        ASSERT_TRUE(drawer().isVisible());
        calls.clear();
    }
    QRectF drawerTopLeft() const
    {
        return platform::ScreenGeometry::toTopLeft(const_cast<BrowserTabPreviewDrawerTest*>(this)->drawer().frame(), kPrimaryFrame);
    }

    std::unique_ptr<HoverDrawerInstances> drawers;
    TabPreviewNoPictures pictures;
    TabPreviewFakeRows rows;
    BrowserTabPreviewTarget a = tpTab(QStringLiteral("1"), QStringLiteral("https://www.Example.com/a"), QStringLiteral("Alpha"));
    BrowserTabPreviewTarget b = tpTab(QStringLiteral("2"), QStringLiteral("https://example.org/b"), QStringLiteral("Beta"));
    BrowserTabPreviewTarget c = tpTab(QStringLiteral("3"), QStringLiteral("https://example.net/c"), QStringLiteral("Gamma"));
    QSet<QString> gone;
    QHash<QString, GenericTabInfo> genericTabs;
    bool clipboardTakes = true;
    std::function<void(const QList<GenericTabWebLocation>&)> pendingLiveAnswer;
    QStringList calls;
    int shows = 0;
};

// --- the dwell and the measurement ------------------------------------------------------------

struct DwellCase {
    const char* name;
    double waited;         // seconds after the enter report before the content reports
    bool measuresCurrent;  // the report is for the shown tab and the current generation
    bool opens;
};

class TabPreviewDwellTest : public BrowserTabPreviewDrawerTest, public ::testing::WithParamInterface<DwellCase> {};

TEST_P(TabPreviewDwellTest, OpensOnlyAfterTheDwellAndAMeasurementOfTheCurrentRequest)
{
    const DwellCase& k = GetParam();
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    EXPECT_EQ(tabs().highlightedTargetID(), a.id) << "the row is highlighted at once";
    advance(k.waited);
    if (k.measuresCurrent)
        measure();
    else
        tabs().contentHeightDidChange({tabs().session()->contentIdentity(), tabs().placement()->measurementGeneration() - 1, 199});
    // Whatever came first, nothing shows before 0.4 s, and once both are there it shows.
    if (k.waited < 0.4) {
        EXPECT_FALSE(drawer().isVisible());
    }
    advance(0.5);
    if (k.waited < 0.4 && k.opens)
        measure();
    EXPECT_EQ(drawer().isVisible(), k.opens);
    EXPECT_EQ(shows, k.opens ? 1 : 0);
    if (k.opens) {
        ASSERT_TRUE(tabs().session()->target());
        EXPECT_EQ(tabs().session()->target()->key, a.key);
        EXPECT_TRUE(calls.contains(QStringLiteral("close others")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TabPreviewDwellTest,
    ::testing::Values(
        // Measured while the dwell runs: nothing is shown yet, so that report names nothing.
        DwellCase{"MeasuredDuringTheDwellThenAgain", 0.2, true, true},
        DwellCase{"MeasuredJustBeforeTheDwellEnds", 0.39, true, true},
        DwellCase{"MeasuredAfterTheDwell", 0.4, true, true},
        DwellCase{"MeasuredLongAfter", 2.0, true, true},
        // A report of an older generation never opens it.
        DwellCase{"StaleGenerationAfterTheDwell", 0.4, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewDrawerTest, AReportForAnotherIdentityIsIgnored)
{
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    advance(0.4);
    tabs().contentHeightDidChange({BrowserTabPreviewCache::logicalIdentity(b.key), tabs().placement()->measurementGeneration(), 199});
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().placement()->contentHeight());
    measure(198.2);
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_EQ(tabs().placement()->contentHeight(), 199) << "rounded up";
}

TEST_F(BrowserTabPreviewDrawerTest, ThePointerRestingOnAnotherRowAtTheEndOfTheDwellDropsTheRequest)
{
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    // B's enter report is lost: the pointer is simply on B when the dwell ends.
    pointAt(kOnB);
    advance(0.4);
    measure();
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().requestedTarget());
    EXPECT_FALSE(tabs().highlightedTargetID());
    EXPECT_FALSE(tabs().session()->target()) << "nothing was selected";
}

TEST_F(BrowserTabPreviewDrawerTest, AnEnterForTheRequestedRowUnderThePointerDoesNotRestartTheDwell)
{
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    advance(0.3);
    const int generation = tabs().placement()->measurementGeneration();
    tabs().hover(a, true, kRowA);
    EXPECT_EQ(tabs().placement()->measurementGeneration(), generation);
    advance(0.1);
    measure();
    EXPECT_TRUE(drawer().isVisible()) << "opened 0.4 s after the first report";
}

TEST_F(BrowserTabPreviewDrawerTest, ALeaveWhileAnotherRowIsUnderThePointerRetargetsInsteadOfClearing)
{
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    pointAt(kOnB);
    tabs().hover(a, false, kRowA);
    EXPECT_EQ(tabs().requestedTarget()->id, b.id);
    EXPECT_EQ(tabs().highlightedTargetID(), b.id);
    EXPECT_EQ(tabs().requestedTabFrame(), kRowB);
    advance(0.4);
    measure();
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_EQ(tabs().session()->target()->key, b.key);
}

TEST_F(BrowserTabPreviewDrawerTest, ALeaveToNoRowClearsThePendingRequest)
{
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    pointAt(QPointF(100, 600));
    tabs().hover(a, false, kRowA);
    EXPECT_FALSE(tabs().requestedTarget());
    EXPECT_FALSE(tabs().highlightedTargetID());
    EXPECT_FALSE(tabs().isShowPending());
    advance(1);
    EXPECT_FALSE(drawer().isVisible());
}

// --- where a hover stands ---------------------------------------------------------------------

struct RowRectangleCase {
    const char* name;
    std::optional<QRectF> reported;
    QPointF pointer;
    QRectF expected;
};

class TabPreviewRowRectangleTest : public ::testing::TestWithParam<RowRectangleCase> {};

TEST_P(TabPreviewRowRectangleTest, TheReportedFrameCountsOnlyNearThePointer)
{
    EXPECT_EQ(BrowserTabPreviewDrawerController::rowRectangle(GetParam().reported, GetParam().pointer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TabPreviewRowRectangleTest,
    ::testing::Values(RowRectangleCase{"Inside", kRowA, kOnA, kRowA},
                      RowRectangleCase{"TwelveBelow", kRowA, QPointF(100, 340), kRowA},
                      RowRectangleCase{"TwelveLeft", kRowA, QPointF(8, 310), kRowA},
                      RowRectangleCase{"FurtherBelow", kRowA, QPointF(100, 340.5), QRectF(72, 328.5, 56, 24)},
                      RowRectangleCase{"NoFrame", std::nullopt, QPointF(100, 200), QRectF(72, 188, 56, 24)}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutsideCase {
    const char* name;
    QPointF pointer;
    std::optional<QRectF> area;
};

class TabPreviewOutsideTest : public BrowserTabPreviewDrawerTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(TabPreviewOutsideTest, AHoverBeginningAwayFromItsRowOrOutsideTheBrowserAreaClosesTheDrawer)
{
    openOn(a, kOnA, kRowA);
    rows.area = GetParam().area;
    pointAt(GetParam().pointer);
    // Reported by a row that is not where the pointer is (no row is near it either).
    tabs().hover(c, true, QRectF(20, 700, 330, 28));
    advance(0.3);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().requestedTarget());
    EXPECT_FALSE(tabs().highlightedTargetID());
    EXPECT_FALSE(tabs().placement()->tabFrame());
}

INSTANTIATE_TEST_SUITE_P(Table, TabPreviewOutsideTest,
                         ::testing::Values(OutsideCase{"OutsideTheArea", QPointF(600, 314), kArea},
                                           OutsideCase{"NoAreaView", kOnA, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- open: switching and following --------------------------------------------------------------

TEST_F(BrowserTabPreviewDrawerTest, OpensBesideThePanelLevelWithTheRowsTop)
{
    openOn(a, kOnA, kRowA);
    const QRectF frame = drawerTopLeft();
    EXPECT_DOUBLE_EQ(frame.width(), 260);
    EXPECT_DOUBLE_EQ(frame.height(), 199);
    EXPECT_DOUBLE_EQ(frame.top(), kRowA.top());
    EXPECT_DOUBLE_EQ(drawer().frame().left(), controller->restingFrame().right() + 8);
}

TEST_F(BrowserTabPreviewDrawerTest, TheOpenDrawersWindowNeverTakesTheKeyboardSoAClickLeavesThePanelActive)
{
    openOn(a, kOnA, kRowA);
    auto* window = dynamic_cast<HoverDrawerPanel*>(drawer().panel());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->isOnScreen());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "still above the panel";
}

TEST_F(BrowserTabPreviewDrawerTest, AnotherRowSwitchesTheOpenDrawerAtOnceAndTheWindowFollowsItsMeasurement)
{
    openOn(a, kOnA, kRowA);
    pointAt(kOnB);
    tabs().hover(b, true, kRowB);
    EXPECT_EQ(tabs().session()->target()->key, b.key) << "no new dwell";
    EXPECT_DOUBLE_EQ(drawerTopLeft().top(), kRowA.top()) << "still at A until B's content measured itself";
    measure(220);
    EXPECT_DOUBLE_EQ(drawerTopLeft().top(), kRowB.top());
    EXPECT_DOUBLE_EQ(drawerTopLeft().height(), 220);
    EXPECT_EQ(shows, 1) << "shown once";
}

TEST_F(BrowserTabPreviewDrawerTest, ARowSlidingUnderTheRestingPointerIsFollowedAtTheNextTick)
{
    openOn(a, kOnA, kRowA);
    advance(0.1); // a tick with the pointer where it rests
    // The list scrolls: C now lies under the pointer.
    rows.rows = {{a.id, a, kRowA.translated(0, -56)}, {b.id, b, kRowB.translated(0, -56)}, {c.id, c, kRowA}};
    advance(0.08);
    EXPECT_EQ(tabs().requestedTarget()->id, c.id);
    EXPECT_EQ(tabs().session()->target()->key, c.key);
    EXPECT_TRUE(drawer().isVisible());
}

// The tab menu of a row stands over the rows below it: while it is open the drawer switches to no
// row passing under the menu, and once it closed it follows rows again.
TEST_F(BrowserTabPreviewDrawerTest, WhileAMenuIsOpenTheDrawerFollowsNoRow)
{
    openOn(a, kOnA, kRowA);
    QMenu menu;
    menu.addAction(QStringLiteral("Close Tab"));
    menu.popup(kOnA.toPoint());
    ASSERT_TRUE(menu.isVisible());
    const auto showsNoOtherRow = [&] {
        const auto target = tabs().session()->target();
        return (!target || target->key == a.key) && (!tabs().requestedTarget() || tabs().requestedTarget()->id == a.id);
    };

    pointAt(kOnB);
    tabs().hover(a, false, kRowA);
    tabs().hover(b, true, kRowB);
    EXPECT_TRUE(showsNoOtherRow());
    // A row sliding under the resting pointer is not followed either.
    rows.rows = {{c.id, c, kRowB}, {a.id, a, kRowA}};
    for (int tick = 0; tick < 4; ++tick) {
        advance(0.1);
        EXPECT_TRUE(showsNoOtherRow()) << tick;
    }
    EXPECT_EQ(shows, 1);

    menu.close();
    QCoreApplication::processEvents();
    tabs().hover(c, true, kRowB);
    advance(0.5);
    measure();
    ASSERT_TRUE(tabs().session()->target());
    EXPECT_EQ(tabs().session()->target()->key, c.key);
    EXPECT_TRUE(drawer().isVisible());
}

// A row hovered with a menu open never starts the drawer's dwell.
TEST_F(BrowserTabPreviewDrawerTest, ARowHoveredUnderAnOpenMenuOpensNoDrawer)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Close Tab"));
    pointAt(kOnA);
    tabs().hover(a, true, kRowA);
    menu.popup(kOnA.toPoint()); // opened during the dwell
    advance(0.5);
    measure();
    EXPECT_FALSE(drawer().isVisible());
    tabs().hover(b, true, kRowB);
    advance(0.5);
    measure();
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_EQ(shows, 0);
}

TEST_F(BrowserTabPreviewDrawerTest, AMovingPointerIsNotFollowedByTheTick)
{
    openOn(a, kOnA, kRowA);
    rows.rows = {{c.id, c, kRowA}, {a.id, a, kRowB}};
    for (int i = 0; i < 4; ++i) {
        pointAt(kOnA + QPointF(i + 1, 0));
        advance(0.08);
    }
    EXPECT_EQ(tabs().requestedTarget()->id, a.id);
}

TEST_F(BrowserTabPreviewDrawerTest, AReplacedListFollowsTheRowNearThePointerOrCloses)
{
    openOn(a, kOnA, kRowA);
    rows.rows = {{b.id, b, kRowA}};
    tabs().refreshAtMouseAfterListReplaced();
    EXPECT_EQ(tabs().requestedTarget()->id, b.id);
    rows.rows.clear();
    tabs().refreshAtMouseAfterListReplaced();
    advance(0.3);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().requestedTarget());
}

// --- closing ----------------------------------------------------------------------------------

TEST_F(BrowserTabPreviewDrawerTest, ThePointerInTheCorridorKeepsTheDrawerAndLeavingEverythingClosesIt)
{
    openOn(a, kOnA, kRowA);
    // Between the row's right end and the drawer, within the row's band.
    pointAt(QPointF(drawerTopLeft().left() - 4, kRowA.top() + 5));
    advance(1);
    EXPECT_TRUE(drawer().isVisible());
    pointAt(kFarAway);
    advance(0.08);
    EXPECT_TRUE(drawer().isVisible()) << "the close waits 0.18 s";
    advance(0.3);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(tabs().requestedTarget());
    EXPECT_FALSE(tabs().highlightedTargetID());
    EXPECT_FALSE(tabs().session()->target()) << "the finished close emptied the session";
}

TEST_F(BrowserTabPreviewDrawerTest, AnotherDrawerShowingClosesIt)
{
    for (const QString& name : {ApplicationDrawerController::didShowNotification, FinderDrawerController::didShowNotification,
                                SettingsDrawerController::didShowNotification, WindowPreviewDrawerController::didShowNotification}) {
        openOn(a, kOnA, kRowA);
        notifications.post(name);
        advance(0.3);
        EXPECT_FALSE(drawer().isVisible()) << qPrintable(name);
        EXPECT_FALSE(tabs().requestedTarget()) << qPrintable(name);
    }
}

TEST_F(BrowserTabPreviewDrawerTest, HidingThePanelEmptiesTheSessionAtOnce)
{
    openOn(a, kOnA, kRowA);
    tabs().closeWithMainPanel();
    EXPECT_FALSE(tabs().session()->target());
    EXPECT_FALSE(tabs().requestedTarget());
    EXPECT_FALSE(tabs().placement()->tabFrame());
}

TEST_F(BrowserTabPreviewDrawerTest, ARowHoveredWhileTheDrawerClosesKeepsItsDwell)
{
    openOn(a, kOnA, kRowA);
    tabs().closeDrawer();
    pointAt(kOnB);
    tabs().hover(b, true, kRowB);
    advance(0.05); // the close finishes
    EXPECT_EQ(tabs().requestedTarget()->id, b.id);
    advance(0.4);
    measure();
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_EQ(tabs().session()->target()->key, b.key);
}

TEST_F(BrowserTabPreviewDrawerTest, FreshTargetsUpdateTheRequestOnlyWhenTheTabChanged)
{
    openOn(a, kOnA, kRowA);
    int highlightChanges = 0;
    QObject::connect(&tabs(), &BrowserTabPreviewDrawerController::highlightedTargetIDChanged, &context, [&] { ++highlightChanges; });
    tabs().updateTargets({b, c});
    tabs().updateTargets({a, b});
    EXPECT_EQ(*tabs().requestedTarget(), a);
    BrowserTabPreviewTarget renamed = a;
    renamed.title = QStringLiteral("Alpha, renamed");
    tabs().updateTargets({b, renamed});
    EXPECT_EQ(tabs().requestedTarget()->title, renamed.title);
    EXPECT_EQ(tabs().session()->target()->title, renamed.title);
    EXPECT_EQ(highlightChanges, 0) << "the same row";
}

// --- the window's frame -------------------------------------------------------------------------

struct FrameCase {
    const char* name;
    QRectF tab; // AppKit
    double height;
    QRectF expected;
};

class TabPreviewFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TabPreviewFrameTest, TheDrawerStandsRightOfThePanelWithinTheRoomBesideIt)
{
    platform::Display screen;
    screen.frame = QRectF(0, 0, 1440, 900);
    screen.visibleFrame = QRectF(0, 0, 1440, 875);
    screen.isPrimary = true;
    const QRectF panel(8, 8, 360, 859);
    const auto frame = BrowserTabPreviewDrawerController::drawerFrame(GetParam().tab, GetParam().height, {screen}, panel);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TabPreviewFrameTest,
    ::testing::Values(
        // Top level with the row's top (maxY 600).
        FrameCase{"Fits", QRectF(20, 572, 330, 28), 199, QRectF(376, 401, 260, 199)},
        // Taller than the room below the row's top: on the bottom of the room beside the panel.
        FrameCase{"TooTall", QRectF(20, 572, 330, 28), 700, QRectF(376, 8, 260, 700)},
        // Taller than the whole room: capped to it.
        FrameCase{"TallerThanTheScreen", QRectF(20, 572, 330, 28), 2000, QRectF(376, 8, 260, 867)},
        // A row above the visible frame: its top is clamped to the room's top.
        FrameCase{"RowAboveTheMenuBar", QRectF(20, 880, 330, 28), 100, QRectF(376, 775, 260, 100)},
        // No height yet counts as one point.
        FrameCase{"ZeroHeight", QRectF(20, 572, 330, 28), 0, QRectF(376, 599, 260, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TabPreviewFrameWithoutScreens, LeavesTheFrameAlone)
{
    EXPECT_FALSE(BrowserTabPreviewDrawerController::drawerFrame(QRectF(0, 0, 10, 10), 100, {}, QRectF(8, 8, 360, 800)));
}

// --- actions ----------------------------------------------------------------------------------

struct MarkdownCase {
    const char* name;
    QString title;
    QString expected;
};

class TabPreviewMarkdownTest : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(TabPreviewMarkdownTest, TheTitleIsTrimmedAndEscaped)
{
    EXPECT_EQ(BrowserTabPreviewDrawerActions::markdownLink(GetParam().title, QUrl(QStringLiteral("https://example.com/a b"))),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TabPreviewMarkdownTest,
    ::testing::Values(MarkdownCase{"Plain", QStringLiteral("  Docs\n"), QStringLiteral("[ Docs ](https://example.com/a%20b)")},
                      MarkdownCase{"Empty", QString(), QStringLiteral("[  ](https://example.com/a%20b)")},
                      MarkdownCase{"Brackets", QStringLiteral("[x] y]"), QStringLiteral("[ \\[x\\] y\\] ](https://example.com/a%20b)")},
                      // The backslash is doubled before the brackets are escaped.
                      MarkdownCase{"Backslash", QStringLiteral("a\\[b"), QStringLiteral("[ a\\\\\\[b ](https://example.com/a%20b)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewDrawerTest, CopyingPutsTheMarkdownLinkOnTheClipboardAndShowsTheCheck)
{
    openOn(a, kOnA, kRowA);
    tabs().perform(BrowserTabPreviewDrawerAction::copyTitleAndLink, nullptr);
    EXPECT_EQ(calls, QStringList{QStringLiteral("clipboard [ Alpha ](https://www.example.com/a)")});
    EXPECT_TRUE(tabs().feedback()->isCopied());
    EXPECT_FALSE(tabs().feedback()->value());
    // A new hover clears it.
    pointAt(kOnB);
    tabs().hover(b, true, kRowB);
    EXPECT_FALSE(tabs().feedback()->isCopied());
}

TEST_F(BrowserTabPreviewDrawerTest, ACopyThatDidNotReachTheClipboardBeepsAndShowsTheNoteFor1Point4Seconds)
{
    openOn(a, kOnA, kRowA);
    clipboardTakes = false;
    tabs().perform(BrowserTabPreviewDrawerAction::copyTitleAndLink, nullptr);
    EXPECT_TRUE(calls.contains(QStringLiteral("beep")));
    EXPECT_FALSE(tabs().feedback()->isCopied());
    ASSERT_TRUE(tabs().feedback()->value());
    EXPECT_EQ(BrowserTabPreviewDrawerActions::feedbackText(*tabs().feedback()->value()), QStringLiteral("Copy Failed. Try Again"));
    // Keeps the pointer on the row so the drawer stays.
    advance(1.3);
    EXPECT_TRUE(tabs().feedback()->value());
    advance(0.1);
    EXPECT_FALSE(tabs().feedback()->value());
}

TEST_F(BrowserTabPreviewDrawerTest, AnAccessibilityTabWithoutAddressAsksTheBrowserForIt)
{
    BrowserTabPreviewTarget page = tpTab(QStringLiteral("4"), QString(), QStringLiteral("Blank"));
    page.url.reset();
    GenericTabInfo tab;
    tab.id = QStringLiteral("4");
    tab.title = QStringLiteral("Found – Site");
    genericTabs.insert(page.id, tab);
    rows.rows = {{page.id, page, kRowA}};
    openOn(page, kOnA, kRowA);

    for (const bool found : {true, false}) {
        calls.clear();
        tabs().perform(BrowserTabPreviewDrawerAction::copyTitleAndLink, nullptr);
        ASSERT_EQ(calls, QStringList{QStringLiteral("live ") + tab.title});
        ASSERT_TRUE(pendingLiveAnswer);
        QList<GenericTabWebLocation> answer;
        if (found)
            answer.append({tab, QUrl(QStringLiteral("https://found.example/"))});
        std::exchange(pendingLiveAnswer, {})(answer);
        if (found) {
            ASSERT_EQ(calls.size(), 2);
            EXPECT_TRUE(calls[1].startsWith(QStringLiteral("clipboard [ "))) << qPrintable(calls[1]);
            EXPECT_TRUE(calls[1].endsWith(QStringLiteral(" ](https://found.example/)"))) << qPrintable(calls[1]);
        } else {
            EXPECT_EQ(calls.last(), QStringLiteral("beep"));
            EXPECT_TRUE(tabs().feedback()->value());
        }
    }
}

struct ReloadCase {
    const char* name;
    bool generic;
    bool gone;
    QStringList expected;
};

class TabPreviewReloadTest : public BrowserTabPreviewDrawerTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(TabPreviewReloadTest, ReloadActsOnTheResolvedTab)
{
    if (GetParam().generic) {
        GenericTabInfo tab;
        tab.title = QStringLiteral("Alpha");
        genericTabs.insert(a.id, tab);
    }
    openOn(a, kOnA, kRowA);
    if (GetParam().gone)
        gone.insert(a.id);
    tabs().perform(BrowserTabPreviewDrawerAction::reload, nullptr);
    EXPECT_EQ(calls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TabPreviewReloadTest,
    ::testing::Values(
        // A scripted browser's tab also comes to the front.
        ReloadCase{"Chrome", false, false, {QStringLiteral("reload Alpha"), QStringLiteral("select Alpha")}},
        ReloadCase{"Accessibility", true, false, {QStringLiteral("reload Alpha")}},
        ReloadCase{"Gone", false, true, {QStringLiteral("beep")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewDrawerTest, ActionsWithoutAShownTabDoNothing)
{
    for (auto action : BrowserTabPreviewDrawerActions::toolbarActions)
        tabs().perform(action, nullptr);
    tabs().activate(a);
    EXPECT_TRUE(calls.isEmpty()) << qPrintable(calls.join(QStringLiteral(", ")));
}

TEST_F(BrowserTabPreviewDrawerTest, TheMoreButtonOpensTheTabsMenuBelowItself)
{
    openOn(a, kOnA, kRowA);
    tabs().perform(BrowserTabPreviewDrawerAction::more, nullptr);
    EXPECT_EQ(calls, QStringList{QStringLiteral("beep")}) << "no button";
    calls.clear();
    QPushButton button;
    button.setGeometry(200, 100, 22, 22);
    std::optional<QPoint> shownAt;
    tabs().operations.contextMenu = [&](const BrowserTabPreviewResolvedTarget& r, QWidget* from, QPoint at) -> QMenu* {
        EXPECT_EQ(from, &button);
        EXPECT_EQ(tabTitle(r), a.title);
        shownAt = at;
        return nullptr;
    };
    tabs().perform(BrowserTabPreviewDrawerAction::more, &button);
    ASSERT_TRUE(shownAt);
    EXPECT_EQ(*shownAt, button.mapToGlobal(QPoint(0, 26)));
}

TEST_F(BrowserTabPreviewDrawerTest, ClickingThePreviewClosesTheDrawerAndSelectsTheTabOnlyWhileItIsShown)
{
    openOn(a, kOnA, kRowA);
    tabs().activate(b);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(drawer().isVisible());
    tabs().activate(a);
    EXPECT_EQ(calls, QStringList{QStringLiteral("select Alpha")});
    advance(0.3);
    EXPECT_FALSE(drawer().isVisible());
}

TEST(TabPreviewActionTexts, EachActionHasItsIconHelpAndFeedback)
{
    using A = BrowserTabPreviewDrawerAction;
    EXPECT_EQ(BrowserTabPreviewDrawerActions::iconName(A::reload), QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(BrowserTabPreviewDrawerActions::iconName(A::copyTitleAndLink), QStringLiteral("link"));
    EXPECT_EQ(BrowserTabPreviewDrawerActions::iconName(A::more), QStringLiteral("ellipsis"));
    EXPECT_EQ(BrowserTabPreviewDrawerActions::helpText(A::more), QStringLiteral("More Tab Actions"));
    EXPECT_EQ(BrowserTabPreviewDrawerActions::feedbackText({A::reload, BrowserTabPreviewActionFeedback::Kind::failed}),
              QStringLiteral("Couldn’t Complete"));
}

} // namespace
} // namespace quaymark::panel_test
