#include "App/DockTiles/AppContextMenuWiring.hpp"

#include "App/AppLibrary/AppStatePinningState.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"
#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Services/DockTiles/ShortcutInsertionService.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Views/DockTiles/Menus/AppContextMenuActions.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppRetryAlert.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace quaymark::AppContextMenuWiring {

namespace {

// The pinning state and the shortcut toggle over the central state, kept by the menus' closures.
struct MenuShortcuts {
    explicit MenuShortcuts(AppState& state) : pinning(state), service(pinning) {}
    AppStatePinningState pinning;
    ShortcutInsertionService service;
};

void showMenuAlert(const QString& title, const QString& message)
{
    auto* alert = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::NoButton);
    alert->setInformativeText(message);
    alert->addButton(QuaymarkL10n::string(QStringLiteral("common.gotIt"), QStringLiteral("Got It")), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open(); // window-modal, never a nested event loop inside a menu action
}

} // namespace

std::shared_ptr<AppContextMenuFactory> make(const Inputs& inputs)
{
    AppContextMenuEnvironment env;
    env.state = inputs.state;
    env.scheduler = inputs.scheduler;
    if (inputs.edgeHover) {
        const QPointer<EdgeHoverMonitor> edgeHover(inputs.edgeHover);
        env.armPanelProtection = [edgeHover] {
            if (edgeHover)
                edgeHover->armPanelActionProtection();
        };
    }
    env.workspace = inputs.platform.workspace;
    env.keyEvents = inputs.platform.keyEvents;
    if (const auto accessibility = inputs.platform.accessibility)
        env.isAccessibilityTrusted = [accessibility] { return accessibility->isProcessTrusted(); };
    if (inputs.state) {
        const auto shortcuts = std::make_shared<MenuShortcuts>(*inputs.state);
        const QPointer<AppState> state(inputs.state);
        env.shortcutSelection = [shortcuts, state](const QString& path) {
            return state ? shortcuts->service.shortcutSelection(path) : std::nullopt;
        };
        env.toggleShortcut = [shortcuts, state](const QString& title, const QString& path, bool isUncommon) {
            if (state)
                shortcuts->service.toggleShortcut(title, path, isUncommon);
        };
    }
    env.drawerTileFrame = [] { return MainPanelIconFrames::shortcuts().screenFrame(ApplicationDrawerPinning::drawerShortcutID); };
    if (inputs.dockOrder && inputs.dockOrderState) {
        const QPointer<UnifiedDockOrder> order(inputs.dockOrder);
        const QPointer<DockOrderState> orderState(inputs.dockOrderState);
        env.holdDockGap = [order, orderState](const RunningAppInfo& app) {
            if (!order || !orderState)
                return;
            const DockOrderInputs current = orderState->dockOrderInputs();
            order->session().holdGap(UnifiedDockOrder::tileKey(app, UnifiedDockOrder::appShortcutIDsByPath(current)), orderState);
        };
    }
    env.reveal = [](const QUrl& url) { return FinderRevealService::shared().reveal(url); };
    env.ownBundleIdentifier = AppState::ownBundleIdentifier();
    if (inputs.appLock) {
        const QPointer<AppLockService> lock(inputs.appLock);
        env.isLocked = [lock](const QString& identifier) { return lock && lock->isLocked(identifier); };
        env.offersLock = [lock](const QString& identifier) { return lock && lock->offersLock(identifier); };
        env.toggleLock = [lock](const QString& identifier, const QString& name) {
            if (lock)
                lock->toggle(identifier, name);
        };
    }
    // Default handlers are the real desktop's; the demo desktop's browsers have no entries.
    if (!inputs.isSimulatedDesktop) {
        env.defaultBrowser = std::make_shared<BrowserDefaultAppService>(std::make_shared<LiveBrowserDefaultAppSystem>());
        env.askDefaultBrowserRetry = [](const BrowserDefaultAppFailurePrompt& prompt) { return FinderDrawerDefaultAppRetryAlert::askBrowser(prompt); };
    }
    if (QuaymarkConfigurationStore* configuration = inputs.configuration) {
        env.hiddenListAppIDs = [configuration] {
            return configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.runningApps.hiddenAppIDs; });
        };
        env.setListHidden = [configuration](bool hidden, const QString& appID) {
            configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
                if (hidden)
                    c.runningApps.hiddenAppIDs.insert(appID);
                else
                    c.runningApps.hiddenAppIDs.remove(appID);
            });
        };
    }
    // Another application's menu bar, read and pressed through the accessibility layer. On the
    // user's desktop "App Settings" shows only for an application whose menu bar has a Settings
    // command (many have no menu bar there at all).
    if (inputs.platform.accessibility) {
        env.appMenus = std::make_shared<AppMenuService>(inputs.platform.accessibility);
        env.appSettingsNeedsMenuItem = !inputs.isSimulatedDesktop;
    }
    const SystemSettingsQuickMenu::SettingsProgram program =
        inputs.isSimulatedDesktop ? SystemSettingsQuickMenu::simulatedProgram() : SystemSettingsQuickMenu::desktopProgram();
    env.settingsProgramBundleIdentifier = program.bundleIdentifier;
    if (const auto workspace = inputs.platform.workspace)
        env.openSettingsPane = [workspace, program](const QString& paneID) { return SystemSettingsQuickMenu::open(*workspace, program, paneID); };
    env.beep = [] { QApplication::beep(); };
    env.showAlert = showMenuAlert;
    env.refreshPreviewsAfterNewWindow = inputs.afterNewWindow;
    return std::make_shared<AppContextMenuFactory>(std::move(env));
}

void installInPanel(const std::shared_ptr<AppContextMenuFactory>& factory, PanelView& panel)
{
    panel.setAppContextMenuProvider([factory](const RunningAppInfo& app) -> QMenu* { return factory->make(app); });
    if (AppState* state = factory->environment().state) {
        // Which running applications are browsers is read ahead, off the main thread.
        const std::weak_ptr<AppContextMenuFactory> weak = factory;
        QObject::connect(state, &AppState::runningAppsChanged, &panel, [weak, state] {
            if (const auto held = weak.lock())
                held->prepare(state->runningApps());
        });
    }
}

} // namespace quaymark::AppContextMenuWiring
