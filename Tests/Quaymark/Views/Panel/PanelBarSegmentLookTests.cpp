#include "Views/Panel/PanelBarSegmentLook.hpp"

#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/Panel/List/PanelStickyGroup.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QPixmap>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class PanelBarSegmentLookTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
        quaymark::testing::forceReduceMotion(std::nullopt);
    }
    ManualScheduler scheduler;
};

TEST_F(PanelBarSegmentLookTest, AHoveredSegmentGrowsOverTheHoverTimeUnlessADragRunsOrMotionIsOff)
{
    quaymark::testing::forceReduceMotion(false);
    PanelBarSegmentLook segment({}, scheduler);
    EXPECT_EQ(segment.size(), QSize(26, 30));
    segment.setHovering(true);
    EXPECT_EQ(segment.iconScale(), 1);
    scheduler.advance(70ms);
    EXPECT_GT(segment.iconScale(), 1);
    EXPECT_LT(segment.iconScale(), 1.14);
    scheduler.advance(100ms);
    EXPECT_DOUBLE_EQ(segment.iconScale(), 1.14);
    EXPECT_DOUBLE_EQ(segment.iconFrame().width(), 18 * 1.14);
    EXPECT_EQ(segment.iconFrame().center(), QPointF(13, 15)) << "grown about its centre";
    segment.setHovering(false);
    scheduler.advance(200ms);
    EXPECT_DOUBLE_EQ(segment.iconScale(), 1);

    struct Case {
        const char* name;
        bool dragging, animations, reduceMotion;
    };
    for (const Case& c : {Case{"a dock-tile icon drag", true, true, false}, Case{"animations off", false, false, false},
                          Case{"reduce motion", false, true, true}}) {
        SCOPED_TRACE(c.name);
        QuaymarkMotion::setPanelAnimationEnabledProvider([&] { return c.animations; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        IconDragController::setDragging(c.dragging);
        PanelBarSegmentLook still({}, scheduler);
        still.setHovering(true);
        scheduler.advance(500ms);
        EXPECT_EQ(still.iconScale(), 1);
        IconDragController::setDragging(false);
    }
}

TEST_F(PanelBarSegmentLookTest, TheCurrentDotSitsUnderTheIconAndDoesNotGrowWithIt)
{
    PanelBarSegmentLook segment({}, scheduler);
    EXPECT_FALSE(segment.dotFrame());
    segment.setCurrent(true);
    ASSERT_TRUE(segment.dotFrame());
    const QRectF resting = *segment.dotFrame();
    EXPECT_EQ(resting.size(), QSizeF(3, 3));
    EXPECT_EQ(resting.center(), QPointF(13, 28.5));
    segment.setHovering(true);
    scheduler.advance(500ms);
    EXPECT_GT(segment.iconScale(), 1);
    EXPECT_EQ(*segment.dotFrame(), resting);
}

TEST(PanelBarLookValuesTest, HoverShapeInsetsAndClosedFiltersCompareTheirImageObjects)
{
    EXPECT_EQ(PanelBarHoverShape{4}.rect(QRectF(0, 0, 26, 30)), QRectF(0, 4, 26, 22));
    EXPECT_EQ(PanelBarHoverShape{4}.path(QRectF(0, 0, 26, 30)).boundingRect(), QRectF(0, 4, 26, 22));

    QPixmap one(8, 8);
    one.fill(Qt::red);
    QPixmap sameImage = one; // the same image object
    QPixmap samePicture(8, 8);
    samePicture.fill(Qt::red);
    const PanelClosedFilterOption option{QStringLiteral("chrome"), QStringLiteral("Chrome"), one};
    EXPECT_EQ(option, (PanelClosedFilterOption{QStringLiteral("chrome"), QStringLiteral("Chrome"), sameImage}));
    EXPECT_NE(option, (PanelClosedFilterOption{QStringLiteral("chrome"), QStringLiteral("Chrome"), samePicture}));
    EXPECT_NE(option, (PanelClosedFilterOption{QStringLiteral("chrome"), QStringLiteral("Chrome"), std::nullopt}));
    EXPECT_EQ((PanelClosedFilterOption{QStringLiteral("all"), QStringLiteral("All"), std::nullopt}),
              (PanelClosedFilterOption{QStringLiteral("all"), QStringLiteral("All"), std::nullopt}));
}

TEST(PanelStickyHeaderMaskTest, RowsAreHiddenUnderThePinnedHeaderAndFadeInBelowIt)
{
    const PanelStickyHeaderMask pinned{true, 12};
    const PanelStickyHeaderMask free{false, 12};
    struct Case {
        double y, pinnedOpacity;
    };
    for (const Case& c : {Case{0, 0}, Case{29.9, 0}, Case{30, 0}, Case{36, 0.5}, Case{42, 1}, Case{300, 1}}) {
        SCOPED_TRACE(c.y);
        EXPECT_DOUBLE_EQ(pinned.opacityAt(c.y), c.pinnedOpacity);
        EXPECT_EQ(free.opacityAt(c.y), 1) << "with nothing pinned the mask changes nothing";
    }
}

} // namespace
