#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/QuaymarkScreens.hpp"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

#include <cmath>

using namespace quaymark;

namespace {

// Every character 6 points wide, lines 14 high, wrapping by characters.
class FixedMeasure : public AppNameTooltipTextMeasure {
public:
    double lineWidth(const QString& line, double) const override { return 6.0 * line.size(); }
    double lineHeight(double) const override { return 14; }
    double wrappedHeight(const QString& text, double width, double) const override
    {
        double lines = 0;
        for (const QString& paragraph : text.split(u'\n'))
            lines += std::max(1.0, std::ceil(6.0 * paragraph.size() / width));
        return lines * 14;
    }
};
const FixedMeasure measure;

AppNameTooltipFloatingMetrics metrics(const QString& text, double available = 1440, double minCard = 0,
                                      std::optional<double> padding = 8.0)
{
    return AppNameTooltipFloatingMetrics::compute(text, available, 11, 11, minCard, padding, measure);
}

TEST(AppNameTooltipMetricsTest, SizesFromTheText)
{
    const auto one = metrics("Safari"); // 36 wide
    EXPECT_EQ(one.horizontalPadding, 8);
    EXPECT_EQ(one.textWidth, 38);
    EXPECT_EQ(one.cardWidth, 54);
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_EQ(one.cardHeight, 14 + 16);

    const auto two = metrics("Short\nA longer line"); // 30 and 78
    EXPECT_EQ(two.textWidth, 80);
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_EQ(two.cardHeight, 2 * 14 + 16);

    const auto wide = metrics(QString(100, u'x')); // 600 wide: capped at 360, at most 4 lines
    EXPECT_EQ(wide.textWidth, 360);
    EXPECT_EQ(wide.lineCount, 2);
    const auto huge = metrics(QString(400, u'x'));
    EXPECT_EQ(huge.lineCount, 4);

    // A 30-point anchor keeps the card at least as wide as the anchor.
    const auto narrowAnchor = metrics("a", 1440, 30);
    EXPECT_EQ(narrowAnchor.textWidth, 14);
    EXPECT_EQ(narrowAnchor.cardWidth, 30);
}

TEST(AppNameTooltipMetricsTest, PaddingRules)
{
    // No preference: 11, or 6 when the text is wider than 298.
    EXPECT_EQ(metrics("abc", 1440, 0, std::nullopt).horizontalPadding, 11);
    EXPECT_EQ(metrics(QString(50, u'x'), 1440, 0, std::nullopt).horizontalPadding, 6);  // 300 + 22 > 320
    EXPECT_EQ(metrics(QString(49, u'x'), 1440, 0, std::nullopt).horizontalPadding, 11); // 294 + 22 = 316
    // A preference holds unless the visible frame is narrower than the text plus the padding.
    EXPECT_EQ(metrics(QString(50, u'x'), 1440).horizontalPadding, 8);
    EXPECT_EQ(metrics(QString(50, u'x'), 310).horizontalPadding, 6);
    EXPECT_EQ(metrics(QString(50, u'x'), 310).textWidth, 298); // 310 - 12
}

TEST(AppNameTooltipGeometryTest, PlacementAboveTheAnchorInsideTheVisibleFrame)
{
    const QRectF visible(0, 70, 1440, 805); // y up
    const auto m = metrics("Safari");       // 54 x 30
    // An anchor in the middle: centred, bottom 6 above its top edge.
    auto p = AppNameTooltipGeometry::place(QRectF(700, 300, 40, 40), visible, m);
    EXPECT_EQ(p.card, QRectF(693, 346, 54, 30));
    EXPECT_EQ(p.panel, QRectF(685, 338, 70, 46));
    EXPECT_EQ(p.pointerOffsetX, 0);
    // At the left edge: 8 inside, pointer aimed left of centre.
    p = AppNameTooltipGeometry::place(QRectF(0, 300, 20, 20), visible, m);
    EXPECT_EQ(p.card.left(), 8);
    EXPECT_EQ(p.pointerOffsetX, 10 - (8 + 27));
    // At the right edge.
    p = AppNameTooltipGeometry::place(QRectF(1430, 300, 10, 20), visible, m);
    EXPECT_EQ(p.card.right(), 1432);
    // Near the top: pushed down, covering the anchor, never flipped below it.
    p = AppNameTooltipGeometry::place(QRectF(700, 850, 40, 20), visible, m);
    EXPECT_EQ(p.card.top() + p.card.height(), 875 - 8);
    // A card wider than the frame keeps its left edge 8 inside.
    const auto wide = metrics(QString(60, u'x'), 200);
    p = AppNameTooltipGeometry::place(QRectF(100, 300, 10, 10), QRectF(0, 0, 200, 800), wide);
    EXPECT_EQ(p.card.left(), 8);
}

TEST(AppNameTooltipGeometryTest, BubblePointerStaysClearOfTheCorners)
{
    const QRectF r(0, 0, 100, 36);
    const auto tipX = [&](double offset) {
        const QPainterPath path = AppNameTooltipGeometry::bubblePath(r, offset, 12, 6, 9);
        // The tip is the only point on R's bottom edge.
        for (int i = 0; i < path.elementCount(); ++i)
            if (path.elementAt(i).y == 36)
                return path.elementAt(i).x;
        return -1.0;
    };
    EXPECT_EQ(tipX(0), 50);
    EXPECT_EQ(tipX(20), 70);
    EXPECT_EQ(tipX(-100), 15); // r + h = 9 + 6
    EXPECT_EQ(tipX(100), 85);
    const QPainterPath path = AppNameTooltipGeometry::bubblePath(r, 0, 12, 6, 9);
    EXPECT_EQ(path.boundingRect(), r);
    // A body too small for the pointer keeps it centred.
    EXPECT_EQ(AppNameTooltipGeometry::bubblePath(QRectF(0, 0, 20, 16), 30, 12, 6, 9).boundingRect().height(), 16);
}

class QuaymarkTipAnchorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        button = new QWidget(&window);
        button->setGeometry(100, 100, 60, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        pointer = button->mapToGlobal(QPointF(30, 15));
        AppNameTooltipEnvironment environment;
        environment.scheduler = &scheduler;
        environment.clock = &scheduler.clock();
        environment.pointerLocation = [this] { return pointer; };
        environment.mouseButtonsPressed = [this] { return buttonsDown; };
        environment.dragInProgress = [this] { return dragging; };
        AppNameTooltipEnvironment::install(environment);
        anchor = quaymarkTip(button, QStringLiteral("Safari"));
    }
    void TearDown() override
    {
        AppNameTooltipWindowService::shared().hide();
        delete button;
        AppNameTooltipEnvironment::install({});
    }

    void enter()
    {
        QEnterEvent event(QPointF(30, 15), QPointF(30, 15), pointer);
        QCoreApplication::sendEvent(button, &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(button, &event);
    }
    bool showing() const { return AppNameTooltipWindowService::shared().isVisible(); }

    ManualScheduler scheduler;
    QWidget window;
    QWidget* button = nullptr;
    QuaymarkTipAnchor* anchor = nullptr;
    QPointF pointer;
    bool buttonsDown = false;
    bool dragging = false;
};

TEST_F(QuaymarkTipAnchorTest, ShowsAfterTheDelayAboveTheAnchorAndHidesOnLeave)
{
    enter();
    scheduler.advance(seconds(0.34));
    EXPECT_FALSE(showing());
    scheduler.advance(seconds(0.01));
    ASSERT_TRUE(showing());
    EXPECT_EQ(AppNameTooltipWindowService::shared().visibleText(), "Safari");
    EXPECT_TRUE(anchor->isShowing());
    // The panel sits just above the anchor (Qt coordinates: its bottom above the anchor's top).
    const QRect panel = AppNameTooltipWindowService::shared().panel()->geometry();
    const QRect anchorGlobal(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_NEAR(panel.bottom() + 1 - 8, anchorGlobal.top() - 6, 1);
    EXPECT_NEAR(panel.center().x(), anchorGlobal.center().x(), 1);
    leave();
    EXPECT_FALSE(showing());
    EXPECT_FALSE(anchor->isShowing());
}

TEST_F(QuaymarkTipAnchorTest, LeavingEarlyOrReenteringRestartsTheDelay)
{
    enter();
    scheduler.advance(seconds(0.2));
    leave();
    scheduler.advance(seconds(1));
    EXPECT_FALSE(showing());

    enter();
    scheduler.advance(seconds(0.2));
    leave();
    enter();
    scheduler.advance(seconds(0.3));
    EXPECT_FALSE(showing());
    scheduler.advance(seconds(0.05));
    EXPECT_TRUE(showing());
}

TEST_F(QuaymarkTipAnchorTest, StopConditionsShowNothing)
{
    buttonsDown = true;
    enter();
    scheduler.advance(seconds(0.35));
    EXPECT_FALSE(showing());
    EXPECT_FALSE(anchor->isShowing());
    buttonsDown = false;

    dragging = true;
    enter();
    scheduler.advance(seconds(0.35));
    EXPECT_FALSE(showing());
    dragging = false;

    quaymarkTip(button, QString());
    enter();
    scheduler.advance(seconds(0.35));
    EXPECT_FALSE(showing());
    EXPECT_FALSE(anchor->isShowing());

    // The pointer has left the anchor (by more than 3 points) when the delay ends.
    quaymarkTip(button, QStringLiteral("Safari"));
    pointer = button->mapToGlobal(QPointF(-4, 15));
    enter();
    scheduler.advance(seconds(0.35));
    EXPECT_FALSE(showing());
    EXPECT_TRUE(anchor->isShowing()); // it asked; the service declined
    pointer = button->mapToGlobal(QPointF(-3, 15));
    enter();
    scheduler.advance(seconds(0.35));
    EXPECT_TRUE(showing());
}

TEST_F(QuaymarkTipAnchorTest, SuppressionOnlyMovesForwardAndHidesOnce)
{
    enter();
    scheduler.advance(seconds(0.35));
    ASSERT_TRUE(showing());
    AppNameTooltipCoordinator::suppress(0.25);
    EXPECT_FALSE(showing());
    scheduler.advance(seconds(0.1));
    AppNameTooltipCoordinator::suppress(0.25); // deadline now 0.25 after this call
    AppNameTooltipCoordinator::suppress(0.05); // never shortens it
    scheduler.advance(seconds(0.24));
    EXPECT_TRUE(AppNameTooltipCoordinator::isSuppressed());
    enter();
    scheduler.advance(seconds(0.0));
    EXPECT_FALSE(showing());
    scheduler.advance(seconds(0.02));
    EXPECT_FALSE(AppNameTooltipCoordinator::isSuppressed());
    scheduler.advance(seconds(0.35));
    EXPECT_TRUE(showing());
    AppNameTooltipCoordinator::cancelAll();
    EXPECT_FALSE(showing());
}

TEST_F(QuaymarkTipAnchorTest, PlatformTooltipsAreSwallowed)
{
    button->setToolTip("platform");
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QCoreApplication::sendEvent(button, &event));
    EXPECT_EQ(QuaymarkTipAnchor::of(button), anchor);
}

TEST(QuaymarkScreensTest, ConversionRoundTripsThroughAppKitFrames)
{
    const QRectF qtRect(100, 50, 40, 30);
    const QRectF appKit = QuaymarkScreens::toAppKit(qtRect);
    EXPECT_EQ(QuaymarkScreens::toTopLeft(appKit), qtRect);
    const auto displays = QuaymarkScreens::displays();
    ASSERT_FALSE(displays.isEmpty());
    const QRectF primary = displays.first().frame;
    EXPECT_EQ(primary.topLeft(), QPointF(0, 0));
    // y up: the top of the rectangle is 50 below the primary display's top.
    EXPECT_EQ(appKit.top() + appKit.height(), primary.height() - 50);
}

} // namespace
