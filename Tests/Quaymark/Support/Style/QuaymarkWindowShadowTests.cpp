#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkWindowShadow.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(QuaymarkWindowShadowTest, MarginsReachAsFarAsTheBlurAndFollowTheOffset)
{
    struct Case {
        double radius;
        QPointF offset;
        QMargins margins;
    };
    const QList<Case> cases = {
        {24, {0, 12}, QMargins(24, 12, 24, 36)},
        {10, {0, 0}, QMargins(10, 10, 10, 10)},
        {8, {-3, 10.5}, QMargins(11, 0, 5, 19)}, // an offset beyond the blur leaves no room on that side
    };
    for (const auto& c : cases) {
        QuaymarkWindowShadow shadow;
        shadow.radius = c.radius;
        shadow.offset = c.offset;
        EXPECT_EQ(shadow.margins(), c.margins) << c.radius;
    }
}

TEST(QuaymarkWindowShadowTest, TheShadowLiesOutsideTheShapeAndIsSymmetricAcrossIt)
{
    QuaymarkWindowShadow shadow;
    shadow.opacity = 0.5;
    shadow.radius = 10;
    shadow.cornerRadius = 6;
    for (double ratio : {1.0, 2.0}) {
        const QImage image = shadow.render(QRectF(10, 10, 60, 40), QSize(80, 60), ratio);
        ASSERT_EQ(image.size(), QSize(int(80 * ratio), int(60 * ratio)));
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), ratio);
        auto alpha = [&](double x, double y) { return image.pixelColor(QPointF(x * ratio, y * ratio).toPoint()).alpha(); };
        EXPECT_EQ(alpha(40, 30), 0) << "inside the shape";
        EXPECT_GT(alpha(40, 51), alpha(40, 58));
        EXPECT_LE(alpha(40, 51), 128);
        EXPECT_GT(alpha(40, 51), 30);
        // Pixels 2 points out of the shape on either side, mirrored across it.
        auto pixel = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
        const int out = int(8 * ratio);
        const int row = int(30 * ratio), column = int(40 * ratio);
        EXPECT_NEAR(pixel(out, row), pixel(image.width() - 1 - out, row), 1);
        EXPECT_NEAR(pixel(column, out), pixel(column, image.height() - 1 - out), 1);
        EXPECT_LT(alpha(0, 0), alpha(40, 8));
    }
}

TEST(IconDragImageTest, TheDragImageIsLargerOnlyWhileMotionIsAllowed)
{
    const QRectF item(10, 20, 50, 40);
    QuaymarkMotion::setReduceMotion(false);
    EXPECT_EQ(IconDragImage::frame(item), QRectF(6.5, 17.2, 57, 45.6));
    QuaymarkMotion::setReduceMotion(true);
    EXPECT_EQ(IconDragImage::frame(item), item);
    QuaymarkMotion::setReduceMotion(false);
}

} // namespace
