#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"
#include "Services/DockTiles/ShortcutInsertionService.hpp"

#include <gtest/gtest.h>

// The one toggle of an application's shortcut between the dock row and the pinned Quick Apps.

using namespace quaymark;

namespace {

class ShortcutToggleState final : public ApplicationDrawerPinningState {
public:
    const AppSettings& settings() const override { return m_settings; }
    void setSettings(AppSettings settings) override { m_settings = std::move(settings); }
    const QSet<QUuid>& uncommonShortcutIDs() const override { return m_uncommon; }
    void setUncommonShortcutIDs(QSet<QUuid> ids) override { m_uncommon = std::move(ids); }
    const QList<RunningAppInfo>& runningApps() const override { return m_apps; }
    void setKeptInDock(bool, const RunningAppInfo&) override {}

    AppSettings m_settings;
    QSet<QUuid> m_uncommon;
    QList<RunningAppInfo> m_apps;
};

const QString shortcutTogglePath = QStringLiteral("/opt/Editor/editor.desktop");

TEST(ShortcutInsertionService, TogglesBetweenNoneDockRowAndPinned)
{
    struct Case {
        const char* name;
        std::optional<bool> before; // none, false: dock row, true: pinned
        bool uncommon;
        std::optional<bool> after;
    };
    const Case cases[] = {
        {"none to the dock row", std::nullopt, false, false},
        {"none to pinned", std::nullopt, true, true},
        {"the dock row toggled off", false, false, std::nullopt},
        {"pinned toggled off", true, true, std::nullopt},
        {"the dock row to pinned", false, true, true},
        {"pinned to the dock row", true, false, false},
    };
    for (const Case& c : cases) {
        ShortcutToggleState state;
        ShortcutItem other;
        other.id = QUuid::createUuid();
        other.title = QStringLiteral("Other");
        other.value = QStringLiteral("/opt/Other/other.desktop");
        state.m_settings.shortcuts = {other};
        ShortcutInsertionService service(state);
        if (c.before)
            service.toggleShortcut(QStringLiteral("Editor"), shortcutTogglePath, *c.before);
        ASSERT_EQ(service.shortcutSelection(shortcutTogglePath), c.before) << c.name;
        service.toggleShortcut(QStringLiteral("Editor"), shortcutTogglePath, c.uncommon);
        EXPECT_EQ(service.shortcutSelection(shortcutTogglePath), c.after) << c.name;
        qsizetype count = 0;
        for (const ShortcutItem& shortcut : state.settings().shortcuts)
            count += shortcut.id != other.id;
        EXPECT_EQ(count, c.after ? 1 : 0) << c.name << ": never a second shortcut";
        EXPECT_EQ(state.settings().shortcuts.first().id, other.id) << c.name << ": other shortcuts stay";
        EXPECT_FALSE(state.uncommonShortcutIDs().contains(other.id)) << c.name;
    }
}

ShortcutItem appShortcutAt(const QString& value, ShortcutKind kind = ShortcutKind::app)
{
    ShortcutItem item;
    item.id = QUuid::createUuid();
    item.title = value;
    item.value = value;
    item.kind = kind;
    return item;
}

TEST(ShortcutInsertionService, TheQueryNeverChangesTheConfiguration)
{
    // Two shortcuts of one application (a custom-titled dock-row one and a later pinned one): the
    // query answers for the later one and leaves both, and their placements, as they are.
    ShortcutToggleState state;
    ShortcutItem custom = appShortcutAt(shortcutTogglePath);
    custom.title = QStringLiteral("My Editor");
    const ShortcutItem later = appShortcutAt(shortcutTogglePath + QStringLiteral("/"));
    state.m_settings.shortcuts = {custom, later};
    state.m_uncommon = {later.id};
    const AppSettings before = state.m_settings;
    ShortcutInsertionService service(state);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.shortcutSelection(shortcutTogglePath), std::optional(true));
    EXPECT_EQ(state.m_settings, before);
    EXPECT_EQ(state.m_uncommon, QSet<QUuid>{later.id});
}

TEST(ShortcutInsertionService, MatchesApplicationShortcutsByNormalisedPath)
{
    struct Case {
        const char* name;
        QString stored;
        ShortcutKind kind;
        QString asked;
        bool matches;
    };
    const Case cases[] = {
        {"trailing slash", QStringLiteral("/opt/Editor/editor.desktop/"), ShortcutKind::app, shortcutTogglePath, true},
        {"a dot component", QStringLiteral("/opt/./Editor/editor.desktop"), ShortcutKind::app, shortcutTogglePath, true},
        {"a file URL asked", shortcutTogglePath, ShortcutKind::app, QStringLiteral("file:///opt/Editor/editor.desktop"), true},
        {"white space around", QStringLiteral("  /opt/Editor/editor.desktop\n"), ShortcutKind::app, shortcutTogglePath, true},
        {"letter case differs", QStringLiteral("/opt/editor/editor.desktop"), ShortcutKind::app, shortcutTogglePath, false},
        {"a web shortcut with the path", shortcutTogglePath, ShortcutKind::url, shortcutTogglePath, false},
        {"a scheme shortcut with the path", shortcutTogglePath, ShortcutKind::scheme, shortcutTogglePath, false},
        {"a blank path asked", shortcutTogglePath, ShortcutKind::app, QStringLiteral("   "), false},
    };
    for (const Case& c : cases) {
        const QList<ShortcutItem> shortcuts = {appShortcutAt(c.stored, c.kind)};
        EXPECT_EQ(!ShortcutInsertionService::matchingShortcuts(shortcuts, c.asked).isEmpty(), c.matches) << c.name;
    }
}

TEST(ShortcutInsertionService, TheUsersToggleResolvesDuplicates)
{
    struct Case {
        const char* name;
        bool uncommon;              // the place chosen
        qsizetype remaining;        // shortcuts of the application afterwards
        std::optional<bool> after;  // the query afterwards
    };
    // Before: an earlier dock-row duplicate and a later pinned shortcut.
    const Case cases[] = {
        {"pinned toggled off: every copy goes", true, 0, std::nullopt},
        {"moved to the dock row: the later one stays", false, 1, false},
    };
    for (const Case& c : cases) {
        ShortcutToggleState state;
        const ShortcutItem earlier = appShortcutAt(shortcutTogglePath);
        const ShortcutItem later = appShortcutAt(shortcutTogglePath);
        state.m_settings.shortcuts = {earlier, later};
        state.m_uncommon = {later.id};
        ShortcutInsertionService service(state);
        service.toggleShortcut(QStringLiteral("Editor"), shortcutTogglePath, c.uncommon);
        EXPECT_EQ(state.m_settings.shortcuts.size(), c.remaining) << c.name;
        EXPECT_EQ(service.shortcutSelection(shortcutTogglePath), c.after) << c.name;
        if (c.remaining == 1) {
            EXPECT_EQ(state.m_settings.shortcuts.first().id, later.id) << c.name << ": title and icon kept";
        }
        EXPECT_TRUE(state.m_uncommon.isEmpty()) << c.name;
    }
}

} // namespace
