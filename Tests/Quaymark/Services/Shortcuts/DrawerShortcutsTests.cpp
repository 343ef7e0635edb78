#include "Quaymark/Services/Shortcuts/ShortcutTestState.hpp"

#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The built-in drawer shortcuts in the shortcut list: recognition, restore, removal, the fixed
// order, and the list following the three preferences.

using namespace quaymark;

namespace {

// A list written as letters: S, F, A are the drawer shortcuts, T the Trash, others plain ones.
QList<ShortcutItem> drawerList(const QString& letters)
{
    QList<ShortcutItem> list;
    for (const QChar c : letters) {
        switch (c.toLatin1()) {
        case 'S': list.append(DrawerShortcuts::item(DrawerShortcutKind::settings)); break;
        case 'F': list.append(DrawerShortcuts::item(DrawerShortcutKind::finder)); break;
        case 'A': list.append(DrawerShortcuts::item(DrawerShortcutKind::application)); break;
        case 'T': list.append(TrashShortcut::item()); break;
        default: list.append(letterShortcut(c.toLatin1())); break;
        }
    }
    return list;
}

QString drawerLetters(const QList<ShortcutItem>& list)
{
    QString letters;
    for (const ShortcutItem& item : list) {
        if (const auto kind = drawerShortcutKind(item))
            letters += *kind == DrawerShortcutKind::settings ? u'S' : *kind == DrawerShortcutKind::finder ? u'F' : u'A';
        else if (TrashShortcut::isTrashShortcut(item))
            letters += u'T';
        else
            letters += item.title;
    }
    return letters;
}

AppSettings drawerTestSettings(const QString& letters)
{
    AppSettings settings;
    settings.shortcuts = drawerList(letters);
    return settings;
}

TEST(DrawerShortcuts, RecognisesByFixedIdOrExactValueInTheFixedOrder)
{
    struct Case {
        const char* name;
        std::optional<QUuid> id;
        QString value;
        std::optional<DrawerShortcutKind> expected;
    };
    const QUuid other = QUuid::createUuid();
    const Case cases[] = {
        {"fixed id, other value", drawerShortcutID(DrawerShortcutKind::finder), QStringLiteral("https://x.example"),
         DrawerShortcutKind::finder},
        {"value under another id", other, QStringLiteral("quaymark://drawer/application"), DrawerShortcutKind::application},
        {"value with a trailing space", other, QStringLiteral("quaymark://drawer/finder "), std::nullopt},
        {"value in other letter case", other, QStringLiteral("quaymark://drawer/Settings"), std::nullopt},
        {"application id, settings value: the earlier kind", drawerShortcutID(DrawerShortcutKind::application),
         QStringLiteral("quaymark://drawer/settings"), DrawerShortcutKind::settings},
        {"the Trash", TrashShortcut::id, TrashShortcut::address, std::nullopt},
    };
    for (const Case& c : cases) {
        ShortcutItem item;
        item.id = c.id.value_or(other);
        item.value = c.value;
        EXPECT_EQ(drawerShortcutKind(item), c.expected) << c.name;
    }
    const ShortcutItem stored = DrawerShortcuts::item(DrawerShortcutKind::settings);
    EXPECT_EQ(stored.id.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F00"));
    EXPECT_EQ(stored.value, QStringLiteral("quaymark://drawer/settings"));
    EXPECT_EQ(stored.kind, ShortcutKind::scheme);
    EXPECT_EQ(stored.symbolName, QStringLiteral("gearshape.fill"));
    EXPECT_FALSE(stored.iconImagePath || stored.iconStyle || stored.textIcon || stored.defaultIconImagePath);
}

TEST(DrawerShortcuts, RestoreLandsBeforeTheNextDrawerShortcutOrTheTrash)
{
    struct Case {
        const char* before;
        DrawerShortcutKind kind;
        const char* after;
        bool inserted;
    };
    const Case cases[] = {
        {"", DrawerShortcutKind::finder, "F", true},
        {"XT", DrawerShortcutKind::finder, "XFT", true},
        {"XY", DrawerShortcutKind::application, "XYA", true},
        {"AB", DrawerShortcutKind::settings, "SAB", true},
        {"XFYA", DrawerShortcutKind::settings, "XSFYA", true},
        {"XAT", DrawerShortcutKind::finder, "XFAT", true},
        {"TXA", DrawerShortcutKind::finder, "TXFA", true},
        {"XFT", DrawerShortcutKind::finder, "XFT", false},
    };
    for (const Case& c : cases) {
        AppSettings settings = drawerTestSettings(QString::fromLatin1(c.before));
        EXPECT_EQ(DrawerShortcuts::restore(c.kind, settings), c.inserted) << c.before;
        EXPECT_EQ(drawerLetters(settings.shortcuts), QString::fromLatin1(c.after)) << c.before;
    }
    // A copy under another id (the value alone) counts: nothing is inserted.
    AppSettings settings = drawerTestSettings(QStringLiteral("X"));
    ShortcutItem copy = letterShortcut('C', drawerShortcutValue(DrawerShortcutKind::finder));
    settings.shortcuts.append(copy);
    EXPECT_FALSE(DrawerShortcuts::restore(DrawerShortcutKind::finder, settings));
    EXPECT_EQ(settings.shortcuts.size(), 2);
}

TEST(DrawerShortcuts, RemoveTakesEveryCopyAndSortKeepsOtherItemsInTheirSlots)
{
    AppSettings settings = drawerTestSettings(QStringLiteral("XFY"));
    settings.shortcuts.append(letterShortcut('C', drawerShortcutValue(DrawerShortcutKind::finder)));
    EXPECT_TRUE(DrawerShortcuts::remove(DrawerShortcutKind::finder, settings));
    EXPECT_EQ(drawerLetters(settings.shortcuts), QStringLiteral("XY"));
    EXPECT_FALSE(DrawerShortcuts::remove(DrawerShortcutKind::finder, settings));

    struct Case {
        const char* before;
        const char* after;
        bool changed;
    };
    const Case cases[] = {
        {"FXS", "SXF", true},
        {"AFS", "SFA", true},
        {"XAYSZF", "XSYFZA", true},
        {"SFA", "SFA", false},
        {"XY", "XY", false},
    };
    for (const Case& c : cases) {
        AppSettings sorted = drawerTestSettings(QString::fromLatin1(c.before));
        EXPECT_EQ(DrawerShortcuts::sort(sorted), c.changed) << c.before;
        EXPECT_EQ(drawerLetters(sorted.shortcuts), QString::fromLatin1(c.after)) << c.before;
    }
}

class DrawerShortcutSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
    }
    void setPreferences(bool settings, bool finder, bool application)
    {
        DrawerShortcuts::setEnabled(DrawerShortcutKind::settings, settings, *store);
        DrawerShortcuts::setEnabled(DrawerShortcutKind::finder, finder, *store);
        DrawerShortcuts::setEnabled(DrawerShortcutKind::application, application, *store);
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
};

TEST_F(DrawerShortcutSync, ListFollowsThePreferencesAndWritesOnlyOnChange)
{
    struct Case {
        const char* before;
        bool settings, finder, application;
        const char* after;
        int writes;
    };
    const Case cases[] = {
        {"", true, true, true, "SFA", 1},
        {"XT", false, true, false, "XFT", 1},
        {"SXFA", false, true, false, "XF", 1},
        {"FXS", true, true, false, "SXF", 1},
        {"SFAT", true, true, true, "SFAT", 0},
        {"XY", false, false, false, "XY", 0},
    };
    for (const Case& c : cases) {
        setPreferences(c.settings, c.finder, c.application);
        ShortcutTestState state;
        state.m_settings = drawerTestSettings(QString::fromLatin1(c.before));
        EXPECT_EQ(DrawerShortcuts::syncWithPreferences(state, *store), c.writes > 0) << c.before;
        EXPECT_EQ(drawerLetters(state.settings().shortcuts), QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(state.settingsWrites, c.writes) << c.before;
    }
}

TEST_F(DrawerShortcutSync, ARestoredTileLeavesTheUncommonSetAndADeletedPreferenceStaysOff)
{
    setPreferences(false, true, false);
    ShortcutTestState state;
    const QUuid finder = drawerShortcutID(DrawerShortcutKind::finder);
    const ShortcutItem pinned = letterShortcut('P');
    state.m_settings = drawerTestSettings(QStringLiteral("X"));
    state.m_settings.shortcuts.append(pinned);
    state.m_uncommon = {finder, pinned.id};
    ASSERT_TRUE(DrawerShortcuts::syncWithPreferences(state, *store));
    EXPECT_EQ(state.uncommonShortcutIDs(), QSet<QUuid>{pinned.id});

    // The preference switched off: the list follows it on the next sync.
    DrawerShortcuts::setEnabled(DrawerShortcutKind::finder, false, *store);
    EXPECT_FALSE(DrawerShortcuts::isEnabled(DrawerShortcutKind::finder, *store));
    EXPECT_TRUE(DrawerShortcuts::syncWithPreferences(state, *store));
    EXPECT_EQ(drawerLetters(state.settings().shortcuts), QStringLiteral("XP"));
    EXPECT_FALSE(DrawerShortcuts::syncWithPreferences(state, *store)) << "an off preference does not bring the tile back";
}

TEST(DrawerShortcuts, IconResourcesAreLookedUpByPlainNameOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("FinderDrawer.icns")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(DrawerShortcuts::iconResourcePath(QStringLiteral("FinderDrawer"), dir.path()), file.fileName());
    EXPECT_FALSE(DrawerShortcuts::iconResourcePath(QStringLiteral("SettingsDrawer"), dir.path()));
    EXPECT_FALSE(DrawerShortcuts::iconResourcePath(QStringLiteral("../FinderDrawer"), dir.path()));
    EXPECT_FALSE(DrawerShortcuts::iconResourcePath(QStringLiteral("FinderDrawer"), QString()));

    // Without the platform bundle the program's own picture serves; the bundle wins beside it.
    QFile svg(dir.filePath(QStringLiteral("SettingsDrawer.svg")));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.close();
    EXPECT_EQ(DrawerShortcuts::iconResourcePath(QStringLiteral("SettingsDrawer"), dir.path()), svg.fileName());
    QFile beside(dir.filePath(QStringLiteral("FinderDrawer.svg")));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    EXPECT_EQ(DrawerShortcuts::iconResourcePath(QStringLiteral("FinderDrawer"), dir.path()), file.fileName());
}

TEST(DrawerShortcuts, TheProgramShipsAPictureForEachDrawer)
{
    for (const DrawerShortcutKind kind : allDrawerShortcutKinds) {
        const std::optional<QImage> image = DrawerShortcuts::drawerImage(kind, 64);
        ASSERT_TRUE(image.has_value()) << drawerShortcutIconResourceName(kind).toStdString();
        // Opaque in the middle, clear in the corner: a picture, not an empty canvas.
        EXPECT_EQ(image->pixelColor(image->width() / 2, image->height() / 2).alpha(), 255);
        EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0);
    }
}

} // namespace
