#pragma once

#include "Services/AppLibrary/Actions/ApplicationDrawerAppMenu.hpp"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AppContextMenuFactory;
class AppLockService;
class AppUninstallWindowOpening;
class AppState;
class ApplicationDrawerController;
class ApplicationLibraryIcons;
class ApplicationLibraryService;
class PanelController;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class Scheduler;

namespace platform {
class ProcessRecords;
class Workspace;
} // namespace platform

// The application drawer's content: the drawer view over the library, its icons, the app lock and
// the workspace; an application opens through the workspace and its launch is recorded. The
// view's runtime side (an ApplicationDrawerRuntimeModel, its child) reads the workspace and the
// process table.
namespace ApplicationDrawerContentWiring {

struct Services {
    ApplicationDrawerController* controller = nullptr;
    ApplicationLibraryService* library = nullptr;
    ApplicationLibraryIcons* icons = nullptr; // none: no icons
    AppLockService* appLock = nullptr;        // none: nothing is locked
    std::shared_ptr<platform::Workspace> workspace;
    QuaymarkRuntimeStore* runtimeStore = nullptr; // the launch history's store
    Scheduler* scheduler = nullptr;
    PanelController* panel = nullptr; // none: Escape closes the drawer alone
    bool onSimulatedDesktop = false;  // the store search opens the store's address there
    // The process table of the running programs (owners, launch dates); none: no process described.
    std::shared_ptr<platform::ProcessRecords> processRecords;
    // The running records the drawer's menus, actions and lights act on; none: no pinned links, no
    // pins, plain lights, no scroll notes, auto-quit sync or Trash count.
    AppState* state = nullptr;
    QuaymarkConfigurationStore* configuration = nullptr; // the saved all-apps order; none: not kept
    std::shared_ptr<AppUninstallWindowOpening> uninstaller; // none: the menus offer no uninstall
    // The main panel's tile of an application path and the dock row's held slot, for the
    // menus' flights; none: they fly nothing.
    std::function<std::optional<ApplicationDrawerMainPanelTile>(const QString& appPath)> mainPanelTile;
    std::function<void(const QString& key)> holdMainPanelGap;
    // The shortcut editor on a pinned link and on a new one, for the links' menus; none: the
    // menus offer neither.
    std::function<void(const QUuid& shortcutID)> editShortcut;
    std::function<void()> newShortcut;
    // The dock tiles' application menus, whose "App Settings" the drawer's menu offers too; none:
    // the drawer's menu has no such item.
    std::shared_ptr<AppContextMenuFactory> appContextMenus;
};

void install(const Services& services);

} // namespace ApplicationDrawerContentWiring

} // namespace quaymark
