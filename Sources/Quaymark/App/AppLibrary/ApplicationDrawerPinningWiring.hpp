#pragma once

#include "App/AppLibrary/AppStatePinningState.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerAllAppsOrder.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkIconRenderer.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>

namespace quaymark {

class AppLockService;
class AppState;
class ApplicationDrawerController;
class ApplicationDrawerView;
class ApplicationLibraryService;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
struct ApplicationDrawerViewEnvironment;

namespace platform {
class Workspace;
} // namespace platform

// The drawer view's pinned links, pins, saved all-apps order and recent use, joined to the
// central state, the library and the stores. One per drawer view; its callbacks hold it.
class ApplicationDrawerPinningWiring final : public std::enable_shared_from_this<ApplicationDrawerPinningWiring> {
public:
    // None without a central state.
    static std::shared_ptr<ApplicationDrawerPinningWiring> make(AppState* state, ApplicationLibraryService* library,
                                                                QuaymarkConfigurationStore* configuration);

    ApplicationDrawerPinningWiring(AppState& state, ApplicationLibraryService* library, QuaymarkConfigurationStore* configuration);

    // The view's link items, their menu (the other items keep the menu given), and its pinned
    // and all-apps callbacks. The lock, the controller and the editor's commands may be none.
    void fill(ApplicationDrawerViewEnvironment& environment, AppLockService* lock, ApplicationDrawerController* controller,
              std::function<void(const QUuid& shortcutID)> editShortcut = {}, std::function<void()> newShortcut = {});
    // Rebuilds the view when the pinned links change; records every launch and quit as a use.
    void follow(ApplicationDrawerView& view, platform::Workspace& workspace, QuaymarkRuntimeStore* history);

    ApplicationDrawerPinning& pinning() { return m_pinning; }
    // A pinned link's menu: edit, delete, placement, reveal and lock as filled, with the alias
    // editor and uninstall given (either none: no such item). Before fill, without those.
    ActionMenu linkMenu(const ShortcutItem& link, const std::optional<LaunchpadAppInfo>& matched, std::function<void()> onSetSearchAlias,
                        std::function<void()> onUninstall);
    // The placement of the application's shortcut; changes nothing.
    std::optional<bool> shortcutSelection(const QString& appPath) const { return ApplicationDrawerPinning::shortcutSelection(appPath, m_state); }

private:
    QPointer<AppState> m_appState;
    QPointer<ApplicationLibraryService> m_library;
    AppStatePinningState m_state;
    DrawerLinkIconRenderer m_icons;
    ApplicationDrawerPinning m_pinning;
    ApplicationDrawerAllAppsOrder m_order;
    QPointer<ApplicationDrawerView> m_view;
    QuaymarkRuntimeStore* m_history = nullptr;
    DrawerLinkApp::MenuActions m_linkActions;
};

} // namespace quaymark
