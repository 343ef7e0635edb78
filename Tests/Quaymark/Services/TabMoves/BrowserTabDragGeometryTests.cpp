#include "Services/Browsers/Generic/BrowserTabDragGeometry.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(BrowserTabDragGeometry, DropPointsSitInsideTheTargetNearTheRightEdge)
{
    using P = BrowserTabDropPosition;
    using O = BrowserTabStripOrientation;
    struct Case {
        QRectF frame;
        P position;
        O orientation;
        QPointF point;
    };
    const QList<Case> cases{
        // Horizontal: 18 % of the width, at least 6 and at most 18 points in.
        {QRectF(100, 10, 50, 28), P::before, O::horizontal, QPointF(109, 24)},
        {QRectF(100, 10, 50, 28), P::after, O::horizontal, QPointF(141, 24)},
        {QRectF(100, 10, 50, 28), P::end, O::horizontal, QPointF(141, 24)},
        {QRectF(100, 10, 20, 28), P::before, O::horizontal, QPointF(106, 24)},
        {QRectF(100, 10, 200, 28), P::after, O::horizontal, QPointF(282, 24)},
        // Vertical: 18 % of the height, at least 5 and at most 12 points in.
        {QRectF(8, 100, 220, 50), P::before, O::vertical, QPointF(118, 109)},
        {QRectF(8, 100, 220, 20), P::before, O::vertical, QPointF(118, 105)},
        {QRectF(8, 100, 220, 100), P::end, O::vertical, QPointF(118, 188)},
    };
    for (const auto& c : cases) {
        const QPointF point = BrowserTabDragGeometry::destinationPoint(c.frame, c.position, c.orientation);
        EXPECT_DOUBLE_EQ(point.x(), c.point.x()) << c.frame.width() << "x" << c.frame.height();
        EXPECT_DOUBLE_EQ(point.y(), c.point.y()) << c.frame.width() << "x" << c.frame.height();
    }
}

TEST(BrowserTabDragGeometry, DragPathsEaseToTheDestinationWithoutTheStart)
{
    const QPointF from(0, 0);
    const QPointF to(100, -40);
    const auto points = BrowserTabDragGeometry::dragPoints(from, to, 4);
    ASSERT_EQ(points.size(), 4);
    // smoothstep of 1/4, 2/4, 3/4, 1
    EXPECT_DOUBLE_EQ(points[0].x(), 15.625);
    EXPECT_DOUBLE_EQ(points[1].x(), 50);
    EXPECT_DOUBLE_EQ(points[2].x(), 84.375);
    EXPECT_EQ(points[3], to);
    EXPECT_DOUBLE_EQ(points[1].y(), -20);

    // Fewer than three steps: the midpoint, then the destination.
    for (int steps : {-3, 0, 1, 2}) {
        const auto few = BrowserTabDragGeometry::dragPoints(from, to, steps);
        ASSERT_EQ(few.size(), 2) << steps;
        EXPECT_EQ(few[0], QPointF(50, -20)) << steps;
        EXPECT_EQ(few[1], to) << steps;
    }
    EXPECT_EQ(BrowserTabDragGeometry::dragPoints(from, to, 18).size(), 18);
}
