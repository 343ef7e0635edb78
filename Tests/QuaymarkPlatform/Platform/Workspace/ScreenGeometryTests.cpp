#include "Platform/Workspace/ScreenGeometry.hpp"

#include <gtest/gtest.h>

using namespace quaymark::platform;

TEST(ScreenGeometry, MirrorsAboutThePrimaryDisplaysTopEdge)
{
    const QRectF primary(0, 0, 1512, 982);
    struct Case {
        QRectF appKit;
        QRectF topLeft;
    };
    const Case cases[] = {
        {QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 982)},          // the primary display itself
        {QRectF(0, 70, 1512, 875), QRectF(0, 37, 1512, 875)},        // visible frame without menu bar and Dock
        {QRectF(1512, 0, 2560, 1440), QRectF(1512, -458, 2560, 1440)}, // a taller display to the right
        {QRectF(-1920, 982, 1920, 1080), QRectF(-1920, -1080, 1920, 1080)}, // above and to the left
        {QRectF(100, 200, 0, 0), QRectF(100, 782, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenGeometry::toTopLeft(c.appKit, primary), c.topLeft);
        EXPECT_EQ(ScreenGeometry::toAppKit(c.topLeft, primary), c.appKit);
    }
    EXPECT_EQ(ScreenGeometry::toTopLeft(QPointF(756, 0), primary), QPointF(756, 982));
    EXPECT_EQ(ScreenGeometry::toAppKit(QPointF(756, 982), primary), QPointF(756, 0));
}
