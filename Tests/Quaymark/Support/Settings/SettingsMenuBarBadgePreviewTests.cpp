#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Settings/SettingsMenuBarBadgePreview.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>

using namespace quaymark;

namespace {

RunningAppInfo previewApp(const QString& id, int count, bool running = true)
{
    RunningAppInfo info;
    info.id = id;
    info.name = id;
    info.isRunning = running;
    info.notificationBadgeCount = count;
    return info;
}

QIcon solid(const QColor& color, bool mask)
{
    QPixmap pixmap(17, 17);
    pixmap.fill(color);
    QIcon icon(pixmap);
    icon.setIsMask(mask);
    return icon;
}

QStringList ids(const QList<SettingsMenuBarBadgePreview::Item>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << (item.id.isEmpty() ? item.symbolName : item.id);
    return out;
}

TEST(SettingsMenuBarBadgePreviewTest, CountTexts)
{
    EXPECT_EQ(SettingsMenuBarBadgePreview::countText(1), "1");
    EXPECT_EQ(SettingsMenuBarBadgePreview::countText(99), "99");
    EXPECT_EQ(SettingsMenuBarBadgePreview::countText(100), "99+");
    EXPECT_EQ(SettingsMenuBarBadgePreview::countText(12345), "99+");
}

TEST(SettingsMenuBarBadgePreviewTest, ShowsRunningAppsWithPositiveCountsInOrder)
{
    const QList<RunningAppInfo> apps{previewApp("bundle:mail", 3), previewApp("bundle:kept", 9, false), previewApp("bundle:zero", 0),
                                     previewApp("bundle:negative", -2), previewApp("bundle:chat", 140)};
    int resolved = 0;
    SettingsMenuBarBadgePreview preview(apps, true, [&](const RunningAppInfo&) {
        ++resolved;
        return std::optional<QIcon>();
    });
    EXPECT_EQ(ids(preview.items()), (QStringList{"bundle:mail", "bundle:chat"}));
    EXPECT_EQ(preview.items()[1].countText, "99+");
    EXPECT_EQ(preview.items()[0].symbolName, "app") << "no icon from the resolver";
    EXPECT_EQ(resolved, 2) << "once per shown application";
    EXPECT_EQ(preview.sizeHint().height(), 34);
    preview.grab();
}

TEST(SettingsMenuBarBadgePreviewTest, SamplesWhenNothingQualifiesAndOnlyTheSymbolWhenOff)
{
    SettingsMenuBarBadgePreview preview({}, true, nullptr);
    EXPECT_EQ(ids(preview.items()), (QStringList{"message.fill", "sparkles"}));
    EXPECT_EQ(preview.items()[0].countText, "1");
    const int withSamples = preview.sizeHint().width();

    preview.setApps({previewApp("bundle:mail", 0)});
    EXPECT_EQ(ids(preview.items()), (QStringList{"message.fill", "sparkles"}));

    preview.setShowsAppBadges(false);
    preview.setApps({previewApp("bundle:mail", 5)});
    EXPECT_TRUE(preview.items().isEmpty());
    EXPECT_EQ(preview.sizeHint(), QSize(10 + 17 + 10, 34));
    EXPECT_LT(preview.sizeHint().width(), withSamples);
}

TEST(SettingsMenuBarBadgePreviewTest, TemplateIconsTurnWhiteColourIconsKeepTheirColours)
{
    const QList<RunningAppInfo> apps{previewApp("bundle:template", 1), previewApp("bundle:colour", 1)};
    SettingsMenuBarBadgePreview preview(apps, true, [](const RunningAppInfo& info) {
        return std::optional<QIcon>(solid(Qt::blue, info.id == "bundle:template"));
    });
    preview.resize(preview.sizeHint());
    const QImage image = preview.grab().toImage();
    // Sample the middle of each 17-point icon frame.
    const double firstIconX = 10 + 17 + 6 + 3 + 6;
    const QColor templateColour = image.pixelColor(int(firstIconX + 8), 17);
    const double secondIconX =
        firstIconX + 17 + 4 + QFontMetricsF(QuaymarkFont::system(13)).horizontalAdvance("1") + 6;
    const QColor colourColour = image.pixelColor(int(secondIconX + 8), 17);
    EXPECT_EQ(templateColour, QColor(Qt::white));
    EXPECT_EQ(colourColour, QColor(Qt::blue));
}

} // namespace
