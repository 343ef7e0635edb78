#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class ApplicationDrawerAppActions;
struct ApplicationDrawerSettings;
struct RunningAppInfo;

// Where an application is pinned: its shortcut in the main panel, as a pinned link of the
// drawer, or nowhere.
enum class ApplicationDrawerAppPlacement { none, mainPanel, quickApps };

// The drawer's two menus: an application tile's and the grid's empty area's. Each is built afresh
// from the state of the moment; its items read the state again when chosen. Main thread.
class ApplicationDrawerAppMenu {
public:
    static inline const QString runningSectionID = QStringLiteral("running");

    struct Dependencies {
        ApplicationDrawerAppActions* actions = nullptr; // outlives the menus' handlers or is guarded by them
        std::shared_ptr<ApplicationDrawerSettings> settings; // the drawer's display settings
        std::function<bool(const QString& bundleIdentifier)> isLocked;
        std::function<void(const QString& bundleIdentifier, const QString& appName)> toggleLock;
    };

    explicit ApplicationDrawerAppMenu(Dependencies dependencies);

    ActionMenu appMenu(const LaunchpadAppInfo& app, const QString& sectionID) const;
    ActionMenu drawerSettingsMenu() const;

    // Main panel for a main-panel shortcut (selection false) or, without a shortcut, a kept record;
    // Quick Apps for a pinned link (selection true).
    static ApplicationDrawerAppPlacement placement(const std::optional<bool>& shortcutSelection,
                                                   const std::optional<RunningAppInfo>& placementRecord);
    // The countdown line for an entry with running processes (none without a countdown rule).
    std::optional<QString> autoQuitMenuStatus(const LaunchpadAppInfo& app, const QList<platform::RunningApplication>& applications) const;

private:
    ActionMenu applicationMenu(const LaunchpadAppInfo& app) const;
    std::shared_ptr<const ActionMenu> optionsMenu(const LaunchpadAppInfo& app) const;
    void keepInDock(const LaunchpadAppInfo& app) const;
    void pinInQuickApps(const LaunchpadAppInfo& app) const;

    Dependencies m_deps;
};

} // namespace quaymark
