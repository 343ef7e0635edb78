#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

class HoverActionBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& bar = service();
        bar.setScheduler(&scheduler);
        bar.setActiveHandler([this](bool active, bool protect) { activity.append({active, protect}); });
        for (auto* view : {&first, &second}) {
            view->resize(200, 100);
            view->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    }
    void TearDown() override
    {
        auto& bar = service();
        bar.hide(false);
        scheduler.runDue();
        bar.setScheduler(nullptr);
        bar.setActiveHandler({});
    }
    static ApplicationDrawerHoverActionWindowService& service() { return ApplicationDrawerHoverActionWindowService::shared(); }
    QList<ApplicationDrawerHoverAction> actions(std::function<void()> onQuit = {})
    {
        return {{QStringLiteral("a:quit"), QStringLiteral("power"), QStringLiteral("Quit"), true, std::move(onQuit)}};
    }
    // Shows the bar on the icon rectangle (10, 10, 48, 48) of the first view, the pointer on it.
    void showOnIcon()
    {
        service().show(actions(), &first, QRectF(10, 10, 48, 48));
        movePointer(iconGlobal().center());
        ASSERT_TRUE(service().isVisible());
    }
    // The pointer where the window system puts it: the bar reads the cursor.
    static void movePointer(QPointF global) { QCursor::setPos(global.toPoint()); }
    QRectF iconGlobal() const { return QRectF(first.mapToGlobal(QPointF(10, 10)), QSizeF(48, 48)); }

    ManualScheduler scheduler;
    QWidget first;
    QWidget second;
    QList<std::pair<bool, bool>> activity;
};

TEST(HoverActionBarCard, SizesFollowTheButtonCount)
{
    const ApplicationDrawerHoverActionBarMetrics metrics = ApplicationDrawerHoverActionWindowService::metrics();
    EXPECT_EQ(metrics.cardSize(1), QSizeF(25, 21));
    EXPECT_EQ(metrics.cardSize(2), QSizeF(47, 21));
    EXPECT_EQ(metrics.cardSize(3), QSizeF(69, 21));
}

struct CardCase {
    const char* name;
    QSizeF size;
    QRectF anchor;
    QRectF visible;
    QRectF expected;

    friend void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }
};

class HoverActionBarCardFrame : public ::testing::TestWithParam<CardCase> {};

TEST_P(HoverActionBarCardFrame, PlacesTheCardOnTheIconsLowerEdgeInsideTheScreen)
{
    const CardCase& c = GetParam();
    EXPECT_EQ(ApplicationDrawerHoverActionWindowService::cardFrame(c.size, c.anchor, c.visible), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoverActionBarCardFrame,
    ::testing::Values(
        // Centred, the lower edge 6 points below the icon's: it covers the icon's lowest 15 points.
        CardCase{"centred", {25, 21}, {100, 100, 48, 48}, {0, 0, 800, 600}, {111.5, 133, 25, 21}},
        CardCase{"right edge", {69, 21}, {780, 100, 20, 48}, {0, 0, 800, 600}, {723, 133, 69, 21}},
        CardCase{"left edge", {69, 21}, {0, 100, 20, 48}, {0, 0, 800, 600}, {8, 133, 69, 21}},
        CardCase{"wider than the screen", {69, 21}, {20, 100, 20, 48}, {0, 0, 60, 600}, {8, 133, 69, 21}},
        CardCase{"bottom", {25, 21}, {100, 560, 48, 48}, {0, 0, 800, 600}, {111.5, 571, 25, 21}},
        CardCase{"second screen", {25, 21}, {1910, 100, 48, 48}, {1920, 0, 800, 600}, {1928, 133, 25, 21}}),
    [](const ::testing::TestParamInfo<CardCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(HoverActionBarTest, ThePanelHoldsTheCardInItsShadowMarginAndMarksTheDrawer)
{
    showOnIcon();
    const QRect screen = first.screen()->availableGeometry();
    const QRectF card = ApplicationDrawerHoverActionWindowService::cardFrame({25, 21}, iconGlobal(), QRectF(screen));
    EXPECT_EQ(service().window()->geometry(), card.adjusted(-8, -8, 8, 8).toRect());
    EXPECT_EQ(service().window()->size(), QSize(41, 37));
    EXPECT_EQ(service().window()->cardRect(), QRectF(8, 8, 25, 21));
    EXPECT_TRUE(service().window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(service().visibleAnchorView(), &first);
    EXPECT_EQ(activity, (QList<std::pair<bool, bool>>{{true, true}}));
}

TEST_F(HoverActionBarTest, AClickHidesTheBarAndProtectsTheDrawerBeforeTheActionRuns)
{
    bool visibleWhenRun = true;
    std::pair<bool, bool> markWhenRun{true, true};
    service().show(actions([&] {
                       visibleWhenRun = service().isVisible();
                       markWhenRun = activity.last();
                   }),
                   &first, QRectF(10, 10, 48, 48));
    QWidget* button = service().window()->button(QStringLiteral("a:quit"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(visibleWhenRun);
    EXPECT_EQ(markWhenRun, (std::pair{false, true}));
    EXPECT_EQ(service().visibleAnchorView(), nullptr);
}

TEST_F(HoverActionBarTest, OnlyADestructiveButtonUnderThePointerTurnsRed)
{
    QList<ApplicationDrawerHoverAction> two = actions();
    two.append({QStringLiteral("a:other"), QStringLiteral("folder"), QStringLiteral("Other"), false, {}});
    service().show(two, &first, QRectF(10, 10, 48, 48));
    ApplicationDrawerHoverActionBar* bar = service().window();
    const QColor rest = bar->foregroundColor(two[0]);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(bar->button(QStringLiteral("a:quit")), &enter);
    EXPECT_EQ(bar->hoveredActionID(), std::optional<QString>(QStringLiteral("a:quit")));
    EXPECT_NE(bar->foregroundColor(two[0]), rest);
    EXPECT_EQ(bar->foregroundColor(two[1]), rest);
    QCoreApplication::sendEvent(bar->button(QStringLiteral("a:other")), &enter);
    EXPECT_EQ(bar->foregroundColor(two[1]), rest) << "a plain button keeps its colour under the pointer";
    EXPECT_EQ(bar->foregroundColor(two[0]), rest);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar->button(QStringLiteral("a:other")), &leave);
    EXPECT_EQ(bar->hoveredActionID(), std::nullopt);
}

TEST_F(HoverActionBarTest, AnotherViewsHideDoesNothingAndLeavesThePendingOne)
{
    showOnIcon();
    movePointer(QPointF(-500, -500));
    service().scheduleHide(&first, 0.18);
    service().scheduleHide(&second, 0.18);
    EXPECT_TRUE(service().isHidePending()) << "another grid cancels nothing";
    scheduler.advance(seconds(0.179));
    EXPECT_TRUE(service().isVisible());
    scheduler.advance(seconds(0.001));
    EXPECT_FALSE(service().isVisible());
    EXPECT_EQ(activity.last(), (std::pair{false, true}));
}

TEST_F(HoverActionBarTest, APointerBackNearTheIconKeepsTheBar)
{
    showOnIcon();
    service().scheduleHide(&first, 0.18);
    movePointer(iconGlobal().bottomRight() + QPointF(4, 4)); // within 5 points
    scheduler.advance(seconds(0.2));
    EXPECT_TRUE(service().isVisible());
    movePointer(iconGlobal().bottomRight() + QPointF(6, 0));
    service().scheduleHide(&first, 0.18);
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(service().isVisible());
}

TEST_F(HoverActionBarTest, ASecondHideWithThePointerAwayHidesAtOnce)
{
    showOnIcon();
    movePointer(QPointF(-500, -500));
    service().scheduleHide(&first, 0.18);
    service().scheduleHide(&first, 0.18);
    scheduler.runDue();
    EXPECT_FALSE(service().isVisible()) << "the replaced wait's check runs at once";
}

TEST_F(HoverActionBarTest, AShowOnAnotherIconSurvivesTheReplacedCheck)
{
    showOnIcon();
    service().scheduleHide(&first, 0.18);
    service().show(actions(), &first, QRectF(100, 10, 48, 48));
    movePointer(QPointF(first.mapToGlobal(QPointF(124, 34))));
    scheduler.runDue();
    EXPECT_TRUE(service().isVisible());
}

TEST_F(HoverActionBarTest, ThePointerOnTheBarHoldsItAndLeavingItHidesAfterAWhile)
{
    showOnIcon();
    movePointer(QPointF(-500, -500));
    service().scheduleHide(&first, 0.18);
    service().setHoveringPanel(true);
    scheduler.runDue();
    EXPECT_TRUE(service().isVisible()) << "the woken check finds the pointer on the bar";
    scheduler.advance(seconds(1));
    EXPECT_TRUE(service().isVisible());
    service().setHoveringPanel(false);
    scheduler.advance(seconds(0.159));
    EXPECT_TRUE(service().isVisible());
    scheduler.advance(seconds(0.001));
    EXPECT_FALSE(service().isVisible());
}

TEST_F(HoverActionBarTest, AnOutsideHideDuringThePanelExitWaitStillProtectsTheDrawer)
{
    showOnIcon();
    service().setHoveringPanel(true);
    service().setHoveringPanel(false);
    movePointer(QPointF(-500, -500));
    activity.clear();
    service().hide(false);
    scheduler.runDue();
    EXPECT_EQ(activity, (QList<std::pair<bool, bool>>{{false, false}, {false, true}}));
}

TEST_F(HoverActionBarTest, NoActionsOrNoVisibleWindowIsAProtectedHide)
{
    showOnIcon();
    service().show({}, &first, QRectF(10, 10, 48, 48));
    EXPECT_FALSE(service().isVisible());
    EXPECT_EQ(activity.last(), (std::pair{false, true}));
    second.hide();
    service().show(actions(), &second, QRectF(10, 10, 48, 48));
    EXPECT_FALSE(service().isVisible());
    EXPECT_EQ(service().visibleAnchorView(), nullptr);
}

} // namespace
