#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/SkeletonShimmer.hpp"
#include "Support/Widgets/SkeletonViews.hpp"
#include "Support/Widgets/WindowVisibilityProbe.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

using namespace quaymark;

namespace {

TEST(SkeletonLayoutTest, RowsCycleTheBarWidths)
{
    const auto rows = SkeletonLayout::rows(10, 20, 32, 8, 1000);
    ASSERT_EQ(rows.size(), 10);
    const double widths[] = {150, 104, 176, 128, 160, 90, 140, 116, 150, 104};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[i].bar.width(), widths[i]) << i;
        EXPECT_EQ(rows[i].bar.left(), 28);
        EXPECT_EQ(rows[i].icon, QRectF(0, i * 32 + 6, 20, 20));
        EXPECT_EQ(rows[i].bar.height(), 12); // 20 x 0.6
        EXPECT_EQ(rows[i].bar.center().y(), rows[i].icon.center().y());
    }
    EXPECT_TRUE(SkeletonLayout::rows(0, 20, 32, 8, 1000).isEmpty());
    EXPECT_TRUE(SkeletonLayout::rows(-3, 20, 32, 8, 1000).isEmpty());
}

TEST(SkeletonLayoutTest, BarsNarrowToTheRoomAndKeepAMinimumHeight)
{
    const auto narrow = SkeletonLayout::rows(3, 10, 20, 6, 100);
    EXPECT_EQ(narrow[0].bar.width(), 84); // 100 - 16
    EXPECT_EQ(narrow[1].bar.width(), 84);
    EXPECT_EQ(narrow[0].bar.height(), 8); // 10 x 0.6 = 6 is below 8
    EXPECT_EQ(SkeletonLayout::rows(1, 10, 20, 6, 10)[0].bar.width(), 0);
}

TEST(SkeletonLayoutTest, GridSquaresAndCorners)
{
    const auto squares = SkeletonLayout::grid(3, 2, 40, 10);
    ASSERT_EQ(squares.size(), 6);
    EXPECT_EQ(squares[0], QRectF(0, 0, 40, 40));
    EXPECT_EQ(squares[2], QRectF(100, 0, 40, 40));
    EXPECT_EQ(squares[5], QRectF(100, 50, 40, 40));
    EXPECT_DOUBLE_EQ(SkeletonLayout::gridCornerRadius(40), 9);
    EXPECT_TRUE(SkeletonLayout::grid(0, 4, 40, 10).isEmpty());
}

TEST(SkeletonBandTest, BandGeometry)
{
    EXPECT_EQ(SkeletonShimmer::bandWidth(80), 60);
    EXPECT_EQ(SkeletonShimmer::bandWidth(300), 150);
    EXPECT_EQ(SkeletonShimmer::bandOffset(0, 80), -60);
    EXPECT_EQ(SkeletonShimmer::bandOffset(1, 80), 80);
    EXPECT_EQ(SkeletonShimmer::bandOffset(0.5, 300), 75);
}

class SkeletonShimmerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
        QuaymarkMotion::setReduceMotion(false);
    }
};

TEST_F(SkeletonShimmerTest, SweepsOnlyWhileTheWindowIsSeenAndMotionIsAllowed)
{
    QWidget window;
    auto* rows = new SkeletonRows(4, 20, 30, 8, &window);
    window.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rows->shimmer().isWindowVisible());
    EXPECT_FALSE(rows->shimmer().isSweeping());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->shimmer().isWindowVisible(); }, 1000));
    EXPECT_TRUE(rows->shimmer().isSweeping());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->shimmer().progress() > 0; }, 1000));

    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rows->shimmer().isWindowVisible(); }, 1000));
    EXPECT_FALSE(rows->shimmer().isSweeping());
    EXPECT_EQ(rows->shimmer().progress(), 0);
}

TEST_F(SkeletonShimmerTest, PanelAnimationOffOrReduceMotionKeepsTheBandParked)
{
    QWidget host;
    SkeletonIconGrid grid(3, 2, 40, 10, &host);
    bool panelAnimation = false;
    QuaymarkMotion::setPanelAnimationEnabledProvider([&] { return panelAnimation; });
    grid.shimmer().setWindowVisible(true);
    EXPECT_FALSE(grid.shimmer().isSweeping());
    EXPECT_EQ(grid.shimmer().progress(), 0);

    panelAnimation = true;
    QuaymarkMotion::setReduceMotion(true);
    grid.shimmer().setWindowVisible(true);
    EXPECT_FALSE(grid.shimmer().isSweeping());

    QuaymarkMotion::setReduceMotion(false);
    grid.shimmer().setWindowVisible(true);
    EXPECT_TRUE(grid.shimmer().isSweeping());
    // The setting is read at each change: turning it off takes effect at the next one.
    panelAnimation = false;
    EXPECT_TRUE(grid.shimmer().isSweeping());
    grid.shimmer().setWindowVisible(true);
    EXPECT_FALSE(grid.shimmer().isSweeping());
}

TEST_F(SkeletonShimmerTest, PaintsTheShapesInAFaintGrey)
{
    SkeletonIconGrid grid(2, 1, 40, 10);
    grid.resize(grid.sizeHint());
    EXPECT_EQ(grid.sizeHint(), QSize(90, 40));
    QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    grid.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(canvas.pixelColor(20, 20).alpha(), 0);
    EXPECT_LT(canvas.pixelColor(20, 20).alpha(), 40);
    EXPECT_EQ(canvas.pixelColor(45, 20).alpha(), 0); // the gap
    EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0);   // outside the rounded corner
}

} // namespace
