#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"

#include <QImage>

#include <gtest/gtest.h>

// The application icon of the auto-quit views: when it looks its icon up, and what it draws.

using namespace quaymark;

namespace {

struct IconLookups {
    QStringList paths;
    AutoQuitApplicationIcon::IconSource source()
    {
        return [this](const QString& path) {
            paths.append(path);
            if (!path.endsWith(QStringLiteral(".desktop")))
                return QImage();
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.fill(path.contains(QStringLiteral("red")) ? Qt::red : Qt::blue);
            return image;
        };
    }
};

// The view drawn alone on a transparent picture (no window background).
QImage drawnIcon(QWidget& widget)
{
    QImage shot(widget.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    widget.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

QColor centreColour(QWidget& widget)
{
    const QImage shot = drawnIcon(widget);
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

std::optional<QUrl> entryURL(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

} // namespace

TEST(AutoQuitApplicationIcon, LooksUpOnAppearanceAndOnEveryLaterChange)
{
    IconLookups lookups;
    AutoQuitApplicationIcon icon(lookups.source(), entryURL("/usr/share/applications/red.desktop"), 32);
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // A location set before the view shows is not looked up twice.
    icon.setBundleURL(entryURL("/usr/share/applications/blue.desktop"));
    EXPECT_TRUE(lookups.paths.isEmpty()) << "nothing is read before the view shows";
    icon.show();
    EXPECT_EQ(lookups.paths, QStringList{QStringLiteral("/usr/share/applications/blue.desktop")});
    ASSERT_TRUE(icon.icon().has_value());
    EXPECT_EQ(centreColour(icon), QColor(Qt::blue));

    icon.setBundleURL(entryURL("/usr/share/applications/red.desktop"));
    EXPECT_EQ(lookups.paths.size(), 2);
    EXPECT_TRUE(icon.isVisible()) << "a new location reloads in place";
    EXPECT_EQ(centreColour(icon), QColor(Qt::red));

    icon.setBundleURL(entryURL("/usr/share/applications/red.desktop"));
    EXPECT_EQ(lookups.paths.size(), 2) << "the same location again reads nothing";
}

TEST(AutoQuitApplicationIcon, PlaceholderWithoutAnIcon)
{
    struct Case {
        const char* name;
        std::optional<QUrl> url;
        double size;
        int lookups;
    };
    const Case cases[] = {
        {"no location", std::nullopt, 32, 0},
        {"no icon at the location", entryURL("/opt/tool/bin/tool"), 32, 1},
        {"a larger frame", std::nullopt, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconLookups lookups;
        AutoQuitApplicationIcon icon(lookups.source(), c.url, c.size);
        icon.show();
        EXPECT_EQ(lookups.paths.size(), c.lookups);
        EXPECT_FALSE(icon.icon().has_value());
        EXPECT_EQ(icon.placeholderFrame(), QRectF(4, 4, c.size - 8, c.size - 8));
        // The symbol stays inside its inset: the frame's corners are left empty.
        const QImage shot = drawnIcon(icon);
        EXPECT_EQ(qAlpha(shot.pixel(1, 1)), 0);
        EXPECT_EQ(qAlpha(shot.pixel(shot.width() - 2, shot.height() - 2)), 0);
    }
}

TEST(AutoQuitApplicationIcon, LosingItsLocationShowsThePlaceholderAgain)
{
    IconLookups lookups;
    AutoQuitApplicationIcon icon(lookups.source(), entryURL("/usr/share/applications/blue.desktop"), 32);
    icon.show();
    ASSERT_TRUE(icon.icon().has_value());
    icon.setBundleURL(std::nullopt);
    EXPECT_FALSE(icon.icon().has_value());
    EXPECT_NE(centreColour(icon), QColor(Qt::blue));
}
