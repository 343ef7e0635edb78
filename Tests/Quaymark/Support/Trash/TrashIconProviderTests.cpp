#include "Support/Trash/TrashIconProvider.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace quaymark::trash_icon_provider_tests {


QImage filled(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A backdrop tile: an opaque white square with a transparent margin of 12 on every side.
QImage tile()
{
    QImage image = filled(128, 128, Qt::transparent);
    for (int y = 12; y < 116; ++y)
        for (int x = 12; x < 116; ++x)
            image.setPixelColor(x, y, Qt::white);
    return image;
}


TEST(TrashIconProvider, WithoutABackdropTheDockIconIsTheIconItself)
{
    const QImage icon = filled(64, 64, Qt::red);
    EXPECT_EQ(TrashIconProvider::makeDockIcon(icon, std::nullopt), icon);
    EXPECT_EQ(TrashIconProvider::makeDockIcon(icon, QImage()), icon);
}

TEST(TrashIconProvider, TheIconSitsInsideTheBackdropAndOnlyTheBackdropCastsAShadow)
{
    // At its drawn size, so that its edges fall on whole pixels.
    const QImage icon = filled(82, 82, Qt::red);
    const QImage dock = TrashIconProvider::makeDockIcon(icon, tile()).convertToFormat(QImage::Format_ARGB32);

    ASSERT_EQ(dock.size(), QSize(128, 128));
    // 23 from the left and 24 from the bottom, 82 wide and high.
    const QRect expected(23, 128 - 24 - 82, 82, 82);
    EXPECT_EQ(TrashIconProvider::dockIconRect, expected);
    EXPECT_EQ(dock.pixelColor(expected.topLeft()), QColor(Qt::red));
    EXPECT_EQ(dock.pixelColor(expected.bottomRight()), QColor(Qt::red));
    EXPECT_EQ(dock.pixelColor(expected.left() - 1, expected.center().y()), QColor(Qt::white)) << "the backdrop around it";
    EXPECT_EQ(dock.pixelColor(expected.left() + 41, expected.bottom() + 1), QColor(Qt::white));
    // Below the tile's lower edge the shadow shows, faintly; far outside nothing does.
    const QColor shadow = dock.pixelColor(64, 116);
    EXPECT_GT(shadow.alpha(), 0);
    EXPECT_LT(shadow.alpha(), 60);
    EXPECT_EQ(shadow.red(), 0);
    EXPECT_EQ(dock.pixelColor(64, 124).alpha(), 0);
    EXPECT_EQ(dock.pixelColor(2, 2).alpha(), 0);
}

TEST(TrashIconProvider, TrimmingKeepsTheBoundsOfTheNearlyOpaquePixels)
{
    // An opaque square with a soft halo around it, on a 128 canvas.
    QImage image = filled(128, 128, Qt::transparent);
    for (int y = 20; y < 100; ++y)
        for (int x = 10; x < 110; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255, 100));
    for (int y = 32; y < 96; ++y)
        for (int x = 16; x < 80; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255, 255));

    const std::optional<QImage> trimmed = TrashIconProvider::trimmedForTiles(image);

    ASSERT_TRUE(trimmed.has_value());
    // Scaled by 4 onto the 512 canvas: the square's 64 x 64 points become 256 x 256 pixels.
    EXPECT_NEAR(trimmed->width(), 256, 2);
    EXPECT_NEAR(trimmed->height(), 256, 2);
    EXPECT_EQ(trimmed->pixelColor(trimmed->width() / 2, trimmed->height() / 2).alpha(), 255);
    EXPECT_FALSE(TrashIconProvider::trimmedForTiles(filled(32, 32, QColor(0, 0, 0, 200))).has_value())
        << "nothing opaque enough: nothing to show";
}

TEST(TrashIconProvider, TheShortcutIconsAreMadeOnceFromTheTrashIcons)
{
    const std::optional<QImage>& empty = TrashIconProvider::emptyShortcutIcon();
    EXPECT_EQ(&empty, &TrashIconProvider::emptyShortcutIcon());
    EXPECT_FALSE(TrashIconProvider::emptyTrashIcon().isNull());
    EXPECT_FALSE(TrashIconProvider::fullTrashIcon().isNull());
    if (empty) {
        EXPECT_FALSE(empty->isNull());
    }
}

} // namespace quaymark::trash_icon_provider_tests
