#pragma once

#include <functional>
#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppMenu.hpp"
#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Shortcuts/ShortcutItem.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <memory>
#include <optional>

#include <QString>

namespace quaymark {

struct LaunchpadAppInfo;

class AppLockService;
class AppUninstallWindowOpening;
class AppState;
class ApplicationDrawerAppActions;
class ApplicationDrawerController;
class ApplicationDrawerRuntimeActions;
class ApplicationLibraryService;
class PanelController;
class Scheduler;
struct ApplicationDrawerViewEnvironment;

namespace platform {
class Workspace;
} // namespace platform

// The drawer's app actions, its two menus and its hover bar, joined to the central state, the
// workspace and the drawer's controller.
namespace ApplicationDrawerActionsWiring {

struct Services {
    ApplicationDrawerController* controller = nullptr;
    ApplicationLibraryService* library = nullptr;
    AppLockService* appLock = nullptr;
    AppState* state = nullptr; // none: no running records, quits go to the processes
    std::shared_ptr<platform::Workspace> workspace;
    Scheduler* scheduler = nullptr;
    PanelController* panel = nullptr; // none: a close hides the drawer alone
    // The placement of an application's shortcut (a pure query) and the pin; none: no shortcuts.
    std::function<std::optional<bool>(const QString& appPath)> shortcutSelection;
    std::function<void(const LaunchpadAppInfo&)> pin;
    // The pinned link a drawer tile stands for; none: no tile is a link.
    std::function<std::optional<ShortcutItem>(const LaunchpadAppInfo&)> uncommonLink;
    // A pinned link's own menu, given the library application it opens and the drawer's alias
    // editor and uninstall for it (either may be none); none: links get the application menu.
    std::function<ActionMenu(const ShortcutItem&, const std::optional<LaunchpadAppInfo>& matched,
                             std::function<void()> onSetSearchAlias, std::function<void()> onUninstall)>
        linkMenu;
    // The drawer's running side: the running item of an application id and the processes of an
    // application in the running index; none: a running index of the actions' own.
    std::function<std::optional<ApplicationDrawerRuntimeItem>(const QString& appID)> runtimeItem;
    std::function<QList<platform::RunningApplication>(const LaunchpadAppInfo&)> indexedRunningApplications;
    std::shared_ptr<AppUninstallWindowOpening> uninstaller; // none: the menus offer no uninstall
    // The main panel's tile of an application path and the dock row's held slot, for the
    // placement items' flights; none: they fly nothing.
    std::function<std::optional<ApplicationDrawerMainPanelTile>(const QString& appPath)> mainPanelTile;
    std::function<void(const QString& key)> holdMainPanelGap;
    // "App Settings" of a running application, as the dock tiles' menu offers it; none: no item.
    std::function<void(ActionMenu&, const RunningAppInfo&)> addAppSettingsItem;
};

// The drawer's closing sequence: the drawer with the main panel, and no gesture session stays.
std::function<void()> closingSequence(ApplicationDrawerController* controller, PanelController* panel);

// The program's one runtime-action object (force-quit marks), owned by the controller.
ApplicationDrawerRuntimeActions* installRuntimeActions(const Services& services);

// Fills the view environment's open, item menu, blank-area menu and hover actions with new
// actions, which the caller hands to the view it makes (as their parent) with its refresh.
ApplicationDrawerAppActions* join(ApplicationDrawerViewEnvironment& environment, const Services& services,
                                  ApplicationDrawerRuntimeActions* runtimeActions);

} // namespace ApplicationDrawerActionsWiring

} // namespace quaymark
