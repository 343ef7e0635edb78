// Desktop entries as application bundles: an application entry gives its id and names in the
// chosen locale; a path that is no small regular application entry is no bundle.
#include "Freedesktop/Applications/DesktopEntryApplicationBundles.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark::platform;

namespace {

void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

TEST(DesktopEntryApplicationBundlesTest, OnlySmallApplicationEntriesAreBundles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray player = "[Desktop Entry]\nType=Application\nName=Player\nName[zh_CN]=播放器\nExec=player %U\n";
    write(dir.filePath("apps/org.example.Player.desktop"), player);
    write(dir.filePath("apps/link.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    write(dir.filePath("apps/hidden.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\n");
    write(dir.filePath("apps/player.txt"), player);
    write(dir.filePath("apps/huge.desktop"),
          player + QByteArray(int(X11DesktopEntryIndex::maximumEntryFileBytes), '#'));
    QDir().mkpath(dir.filePath("apps/folder.desktop"));

    const DesktopEntryApplicationBundles english({QStringLiteral("en_US"), QStringLiteral("en")});
    const DesktopEntryApplicationBundles chinese({QStringLiteral("zh_CN"), QStringLiteral("zh")});
    const struct {
        const char* name;
        const DesktopEntryApplicationBundles* bundles;
        QString path;
        std::optional<QString> identifier;
        std::optional<QString> displayName;
    } cases[] = {
        {"an application entry", &english, dir.filePath("apps/org.example.Player.desktop"),
         QStringLiteral("org.example.Player"), QStringLiteral("Player")},
        {"its name in the locale", &chinese, dir.filePath("apps/org.example.Player.desktop"),
         QStringLiteral("org.example.Player"), QStringLiteral("播放器")},
        {"a link entry", &english, dir.filePath("apps/link.desktop"), std::nullopt, std::nullopt},
        {"a hidden entry", &english, dir.filePath("apps/hidden.desktop"), std::nullopt, std::nullopt},
        {"another suffix", &english, dir.filePath("apps/player.txt"), std::nullopt, std::nullopt},
        {"an oversized file", &english, dir.filePath("apps/huge.desktop"), std::nullopt, std::nullopt},
        {"a folder", &english, dir.filePath("apps/folder.desktop"), std::nullopt, std::nullopt},
        {"a missing file", &english, dir.filePath("apps/missing.desktop"), std::nullopt, std::nullopt},
        {"a relative path", &english, QStringLiteral("apps/org.example.Player.desktop"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<BundleMetadata> metadata = c.bundles->metadata(c.path);
        ASSERT_EQ(metadata.has_value(), c.identifier.has_value()) << c.name;
        if (!metadata)
            continue;
        EXPECT_EQ(metadata->bundleIdentifier, c.identifier) << c.name;
        EXPECT_EQ(metadata->displayName, c.displayName) << c.name;
        EXPECT_EQ(metadata->bundleName, std::optional<QString>(QStringLiteral("Player"))) << c.name;
    }
}
