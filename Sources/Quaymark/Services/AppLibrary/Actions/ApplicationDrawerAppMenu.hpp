#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <QRectF>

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

// An application's tile in the main panel: where it stands on screen, and its key in the dock
// order when the dock row shows it.
struct ApplicationDrawerMainPanelTile {
    QRectF frame;
    std::optional<QString> key;
};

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
        // Whether the lock is offered for this application (empty: wherever it can be toggled).
        std::function<bool(const QString& bundleIdentifier)> offersLock;
        // The main panel's tile of an application path, and holding a dock row slot open while
        // the removed tile's icon flies off; none: no main panel, the placements fly nothing.
        std::function<std::optional<ApplicationDrawerMainPanelTile>(const QString& appPath)> mainPanelTile;
        std::function<void(const QString& key)> holdMainPanelGap;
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
    // `placed`: the placement when the menu was built, which decides the icon's flight.
    void keepInDock(const LaunchpadAppInfo& app, ApplicationDrawerAppPlacement placed) const;
    void pinInQuickApps(const LaunchpadAppInfo& app, ApplicationDrawerAppPlacement placed) const;
    void flyForKeepInDock(const LaunchpadAppInfo& app, ApplicationDrawerAppPlacement placed) const;

    Dependencies m_deps;
};

} // namespace quaymark
