#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

ShortcutItem shortcut(const QString& value, QUuid id = QUuid::createUuid())
{
    ShortcutItem item;
    item.id = id;
    item.title = QStringLiteral("Link");
    item.value = value;
    return item;
}

AppSettings settingsWith(bool showTrash, QList<ShortcutItem> shortcuts)
{
    AppSettings settings;
    settings.showTrash = showTrash;
    settings.shortcuts = std::move(shortcuts);
    return settings;
}

TEST(TrashShortcut, IsAddedOnceWhileTheTrashIsShown)
{
    AppSettings settings = settingsWith(true, {});
    EXPECT_TRUE(TrashShortcut::migrate(settings));
    ASSERT_EQ(settings.shortcuts.size(), 1);
    const ShortcutItem& trash = settings.shortcuts.first();
    EXPECT_EQ(trash.id, QUuid(QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03")));
    EXPECT_EQ(trash.title, QString("Quick Trash"));
    EXPECT_EQ(trash.value, QString("quaymark://trash"));
    EXPECT_EQ(trash.kind, ShortcutKind::scheme);
    EXPECT_EQ(trash.symbolName, QString("trash"));
    EXPECT_EQ(trash.iconImagePath, std::nullopt);
    EXPECT_FALSE(TrashShortcut::migrate(settings));
    EXPECT_EQ(settings.shortcuts.size(), 1);
}

TEST(TrashShortcut, AnExistingTrashShortcutOrAHiddenTrashAddsNothing)
{
    struct Case {
        const char* name;
        AppSettings settings;
    };
    const Case cases[] = {
        {"the user's own Trash address", settingsWith(true, {shortcut("https://example.com"), shortcut("quaymark://trash")})},
        {"the built-in identifier", settingsWith(true, {shortcut("quaymark://bin", TrashShortcut::id)})},
        {"the Trash hidden", settingsWith(false, {shortcut("https://example.com")})},
    };
    for (const Case& c : cases) {
        AppSettings settings = c.settings;
        EXPECT_FALSE(TrashShortcut::migrate(settings)) << c.name;
        EXPECT_EQ(settings, c.settings) << c.name;
    }
    // Only the exact address counts.
    EXPECT_FALSE(TrashShortcut::isTrashShortcut(shortcut(" quaymark://trash")));
}

class IconStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        store = std::make_unique<ShortcutIconStore>(root.filePath("data/ShortcutIcons"));
    }
    QString image(const QString& name)
    {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    QStringList iconFiles() const { return QDir(store->iconDirectory()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir root;
    std::unique_ptr<ShortcutIconStore> store;
    const QUuid id{QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A")};
    const QString idText = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
};

TEST_F(IconStore, ImportsCopyUnderTheShortcutsIdentifierAndReplaceTheEarlierOne)
{
    const auto first = store->importIcon(image("pick.PNG"), id, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(*first).fileName(), idText + "-custom.PNG");
    const auto defaultIcon = store->importIcon(image("page"), id, false);
    ASSERT_TRUE(defaultIcon);
    EXPECT_EQ(QFileInfo(*defaultIcon).fileName(), idText + "-default.png"); // no extension: png

    const auto second = store->importIcon(image("other.jpeg.png"), id, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(iconFiles(), (QStringList{idText + "-custom.png", idText + "-default.png"}));
    QFile copy(*second);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile source(root.filePath("other.jpeg.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), source.readAll()) << "copied byte for byte";
}

TEST_F(IconStore, WhatIsNoImageFileIsNotImported)
{
    QFile text(root.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QDir().mkpath(root.filePath("folder.png"));
    for (const QString& path : {root.filePath("notes.txt"), root.filePath("folder.png"), root.filePath("missing.png")})
        EXPECT_EQ(store->importIcon(path, id, true), std::nullopt) << qPrintable(path);
    EXPECT_TRUE(iconFiles().isEmpty());
    EXPECT_EQ(ShortcutIconStore(QString()).importIcon(image("pick.png"), id, true), std::nullopt);
}

TEST_F(IconStore, AManagedPathIsKeptAndABlankOneGivesNothing)
{
    EXPECT_EQ(store->importIconIfNeeded("  ", id, true), std::nullopt);
    const QString inside = store->iconDirectory() + "/./" + idText + "-custom.png ";
    EXPECT_EQ(store->importIconIfNeeded(inside, id, true), inside.trimmed());
    EXPECT_TRUE(iconFiles().isEmpty()) << "nothing was copied";
    EXPECT_FALSE(store->isManagedPath(store->iconDirectory() + "-old/icon.png"));
}

TEST_F(IconStore, MigrationMovesOutsideIconsInAndLeavesTheRestAlone)
{
    const QString outside = image("Downloads/logo.png");
    ShortcutItem same = shortcut("https://a.example", id);
    same.iconImagePath = outside;
    same.defaultIconImagePath = outside;
    ShortcutItem differing = shortcut("https://b.example");
    differing.iconImagePath = image("Downloads/b.png");
    differing.defaultIconImagePath = QStringLiteral("/elsewhere/b.png");
    ShortcutItem gone = shortcut("https://c.example");
    gone.iconImagePath = root.filePath("Downloads/deleted.png");
    ShortcutItem plain = shortcut("https://d.example");

    const AppSettings migrated = store->migrateExternalIconPaths(settingsWith(true, {same, differing, gone, plain}));
    const QString moved = store->iconDirectory() + "/" + idText + "-default.png";
    EXPECT_EQ(migrated.shortcuts[0].iconImagePath, moved);
    EXPECT_EQ(migrated.shortcuts[0].defaultIconImagePath, moved);
    EXPECT_TRUE(store->isManagedPath(*migrated.shortcuts[1].iconImagePath));
    EXPECT_EQ(migrated.shortcuts[1].defaultIconImagePath, QString("/elsewhere/b.png"));
    EXPECT_EQ(migrated.shortcuts[2], gone);
    EXPECT_EQ(migrated.shortcuts[3], plain);
    EXPECT_TRUE(QFile::exists(outside)) << "the original stays where it was";

    // Run again, nothing moves: every icon is in the folder now.
    EXPECT_EQ(store->migrateExternalIconPaths(migrated), migrated);
}

} // namespace
