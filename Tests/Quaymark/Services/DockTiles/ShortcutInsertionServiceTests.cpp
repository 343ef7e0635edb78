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

} // namespace
