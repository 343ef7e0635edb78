#include "Support/Apps/AppIconView.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <optional>

using namespace quaymark;

namespace {

struct BadgeCase {
    int count;
    double iconSize;
    const char* text;
    double diameter;
    double fontSize;
    double padding;
    double offset;
};

TEST(AppIconGeometryTest, BadgeTable)
{
    const BadgeCase cases[] = {
        {7, 40, "7", 19.2, 10.56, 0, 6},
        {42, 40, "42", 19.2, 10.56, 4, 6},
        {99, 40, "99", 19.2, 10.56, 4, 6},
        {100, 40, "99+", 19.2, 8.64, 4, 6},
        {5000, 40, "99+", 19.2, 8.64, 4, 6},
        {3, 30, "3", 17, 10, 0, 5},
        {100, 30, "99+", 17, 8, 4, 5},
        {5, 64, "5", 30.72, 16.896, 0, 9.6},
        {1, 10, "1", 17, 10, 0, 5},
    };
    for (const auto& c : cases) {
        const auto layout = AppIconGeometry::badge(c.count, c.iconSize, 0);
        ASSERT_TRUE(layout) << c.count;
        EXPECT_EQ(layout->text, QString::fromLatin1(c.text));
        EXPECT_NEAR(layout->diameter, c.diameter, 1e-9) << c.count << " at " << c.iconSize;
        EXPECT_NEAR(layout->fontSize, c.fontSize, 1e-9) << c.count << " at " << c.iconSize;
        EXPECT_EQ(layout->horizontalPadding, c.padding) << c.count;
        EXPECT_NEAR(layout->offset, c.offset, 1e-9) << c.iconSize;
        // A text that fits makes a circle at the corner, moved out by the offset.
        EXPECT_NEAR(layout->frame.width(), c.diameter, 1e-9);
        EXPECT_NEAR(layout->frame.height(), c.diameter, 1e-9);
        EXPECT_NEAR(layout->frame.right(), c.iconSize + c.offset, 1e-9);
        EXPECT_NEAR(layout->frame.top(), -c.offset, 1e-9);
    }
    for (int none : {0, -1, -100}) {
        EXPECT_FALSE(AppIconGeometry::badge(none, 40, 0));
        EXPECT_TRUE(AppIconGeometry::badgeText(none).isEmpty());
    }
}

TEST(AppIconGeometryTest, WideTextWidensTheBadgeIntoACapsuleLeftwards)
{
    const auto layout = AppIconGeometry::badge(100, 30, 20);
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->frame.width(), 28); // 20 + 2 x 4
    EXPECT_DOUBLE_EQ(layout->frame.height(), 17);
    EXPECT_DOUBLE_EQ(layout->frame.right(), 35);
}

struct LockCase {
    double iconSize;
    double scale;
    double visible;
    int diameter;
    double shift;
};

TEST(AppIconGeometryTest, LockBadgeTable)
{
    const LockCase cases[] = {
        {40, 1, 32.8, 15, -1.8},
        {40, 1.22, 40.016, 17, 0.12 * 17 - (40 - 40.016) / 2},
        {64, 1, 52.48, 22, 0.12 * 22 - (64 - 52.48) / 2},
        {20, 1, 16.4, 15, 0.12 * 15 - (20 - 16.4) / 2},
    };
    for (const auto& c : cases) {
        const auto layout = AppIconGeometry::lockBadge(c.iconSize, c.scale);
        EXPECT_NEAR(layout.visibleSide, c.visible, 1e-9) << c.iconSize;
        EXPECT_EQ(layout.diameter, c.diameter) << c.iconSize << " x " << c.scale;
        EXPECT_NEAR(layout.shift, c.shift, 1e-9) << c.iconSize;
        EXPECT_NEAR(layout.frame.right(), c.iconSize + c.shift, 1e-9);
        EXPECT_NEAR(layout.frame.bottom(), c.iconSize + c.shift, 1e-9);
    }
    EXPECT_NEAR(AppIconGeometry::lockBadge(40, 1.22).shift, 2.05, 0.01);
}

TEST(AppLockBadgeTest, OneImagePerWholeDiameter)
{
    const QImage& a = AppLockBadge::image(17.0);
    const QImage& b = AppLockBadge::image(17.9);
    const QImage& c = AppLockBadge::image(18);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &c);
    EXPECT_EQ(a.deviceIndependentSize(), QSizeF(17, 17));
    // A white ring around a dark disc, with the white lock in the middle.
    const auto at = [&](double x, double y) { return a.pixelColor(int(x * 2), int(y * 2)); };
    EXPECT_EQ(at(8.5, 0.6).lightness(), 255);
    EXPECT_LT(at(3.5, 8.5).lightness(), 60);
    int white = 0;
    for (int y = 10; y < 24; ++y)
        for (int x = 10; x < 24; ++x)
            white += a.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 10);
}

TEST(AppIconViewTest, BadgeAccessibilityAndOverhang)
{
    AppIconView view;
    view.setIconSize(40);
    EXPECT_TRUE(view.badgeAccessibilityLabel().isEmpty());
    view.setBadgeCount(5000);
    const QString expected = QuaymarkL10n::format("accessibility.notificationCount", "Notification count: %@", QString("99+"));
    EXPECT_EQ(view.badgeAccessibilityLabel(), expected);
    EXPECT_EQ(view.accessibleDescription(), expected);
    view.setBadgeCount(0);
    EXPECT_TRUE(view.accessibleDescription().isEmpty());

    // The square sits inside room for the badge's reach (6 up and right).
    EXPECT_EQ(view.iconFrame(), QRectF(0, 6, 40, 40));
    EXPECT_EQ(view.sizeHint(), QSize(46, 46));
    view.setVisibleScale(1.22);
    view.setLocked(true);
    EXPECT_GT(view.sizeHint().width(), 46);
}

TEST(AppIconViewTest, PaintsTheImageThePlaceholderAndTheBadge)
{
    AppIconView view;
    view.setIconSize(40);
    view.resize(view.sizeHint());
    QPixmap green(80, 80);
    green.fill(QColor(0, 180, 0));
    view.setImage(green);
    view.setBadgeCount(3);
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(canvas.pixelColor(5, 30).rgb(), QColor(0, 180, 0).rgb()); // the artwork
    const QColor badge = canvas.pixelColor(36, 10);                      // inside the badge circle
    EXPECT_GT(badge.red(), 200);
    EXPECT_LT(badge.green(), 150);

    view.setImage(std::nullopt);
    view.setBadgeCount(0);
    canvas.fill(Qt::transparent);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(canvas.pixelColor(4, 26).alpha(), 0);   // the rounded placeholder square
    EXPECT_EQ(canvas.pixelColor(44, 2).alpha(), 0);    // no badge
}

// A picture made for the artwork's size in device pixels, whose side differs from the artwork's
// by a fraction of a pixel, lands unresampled: its pixels are found whole in the canvas, on the
// device's grid, centred on the artwork within half a device pixel.
TEST(AppIconPainterTest, APictureOfTheArtworksSizeIsDrawnPixelForPixel)
{
    struct Case {
        qreal ratio;
        QPointF translation;
    };
    const Case cases[] = {{1, {0, 0}}, {1, {0.3, 0.6}}, {2, {0, 0}}, {2, {0.25, 1.7}}};
    const QRectF frame(5.04, 5.04, 54.9, 54.9);
    const double visibleScale = 0.8;
    const QRectF square = AppIconGeometry::artwork(frame, visibleScale);
    for (const Case& c : cases) {
        const int side = int(std::ceil(square.width() * c.ratio));
        ASSERT_GT(side * 1.0, square.width() * c.ratio); // a fraction of a pixel apart
        QImage noise(side, side, QImage::Format_ARGB32_Premultiplied);
        quint32 seed = 12345;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                seed = seed * 1103515245u + 12345u;
                noise.setPixel(x, y, 0xff000000u | (seed >> 8));
            }
        QPixmap picture = QPixmap::fromImage(noise);
        picture.setDevicePixelRatio(c.ratio);
        QImage canvas(QSize(80, 80) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(c.ratio);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.translate(c.translation);
            EXPECT_TRUE(AppIconPainter::exactPixmapTarget(painter, square, picture)) << c.ratio;
            AppIconPainter::paintIcon(painter, frame, picture, visibleScale);
        }
        const QImage drawn = canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::optional<QPoint> found;
        for (int y = 0; y + side <= drawn.height() && !found; ++y)
            for (int x = 0; x + side <= drawn.width() && !found; ++x)
                if (drawn.pixel(x, y) == noise.pixel(0, 0) && drawn.copy(x, y, side, side) == noise)
                    found = QPoint(x, y);
        ASSERT_TRUE(found) << "ratio " << c.ratio << " moved by " << c.translation.x() << ", " << c.translation.y();
        const QPointF centre = (QPointF(*found) + QPointF(side, side) / 2) / c.ratio;
        EXPECT_NEAR(centre.x(), square.center().x() + c.translation.x(), 0.5 / c.ratio);
        EXPECT_NEAR(centre.y(), square.center().y() + c.translation.y(), 0.5 / c.ratio);
    }
}

// Scaled painters, other ratios and other sizes keep the scaled drawing.
TEST(AppIconPainterTest, OtherSizesRatiosAndTransformsAreScaled)
{
    QPixmap picture(44, 44);
    picture.fill(Qt::red);
    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    EXPECT_TRUE(AppIconPainter::exactPixmapTarget(painter, QRectF(3.5, 3.5, 43.92, 43.92), picture));
    EXPECT_FALSE(AppIconPainter::exactPixmapTarget(painter, QRectF(3.5, 3.5, 40, 40), picture));
    picture.setDevicePixelRatio(2);
    EXPECT_FALSE(AppIconPainter::exactPixmapTarget(painter, QRectF(3.5, 3.5, 22, 22), picture));
    picture.setDevicePixelRatio(1);
    painter.scale(1.5, 1.5);
    EXPECT_FALSE(AppIconPainter::exactPixmapTarget(painter, QRectF(3.5, 3.5, 43.92, 43.92), picture));
}

} // namespace
