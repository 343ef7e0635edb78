#include "Support/Apps/AppIconView.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <gtest/gtest.h>

#include <QPainter>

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

} // namespace
