#include "Views/ApplicationContextMenu.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/BrowserHistoryMenuService.hpp"
#include "Views/BrowserHistoryLoadingMenu.hpp"
#include "Views/RunningAppsState.hpp"

#include <QMenu>
#include <QPointer>

namespace quaymark::ApplicationContextMenu {

bool hasProgramAccess(const RunningAppsState& state, const RunningAppInfo& app)
{
    const auto snapshots = state.browserProgramAccessByID();
    const auto it = snapshots.constFind(app.id);
    return it != snapshots.cend() && it->processID == app.pid && it->state == BrowserProgramAccessState::unlocked;
}

QMenu* make(const RunningAppInfo& app, RunningAppsState& state, bool isAccessibilityTrusted, QWidget* parent,
            std::shared_ptr<const BrowserHistoryMenuEnvironment> history)
{
    if (!app.isRunning || !BrowserHistoryMenuPolicy::supports(app.bundleIdentifier, app.bundleURL)
        || !hasProgramAccess(state, app))
        return nullptr;
    auto* menu = new QMenu(parent);
    QPointer<RunningAppsState> weakState(&state);
    auto isAccessCurrent = [weakState, app] { return weakState && hasProgramAccess(*weakState, app); };
    auto requestProgramAccess = [weakState, app] {
        if (weakState)
            weakState->requestBrowserProgramAccess(
                {app}, QuaymarkL10n::string(QStringLiteral("permission.feature.browserHistory"), QStringLiteral("Browser History")));
    };
    menu->addMenu(BrowserHistoryMenuFactory::item(app, isAccessibilityTrusted, isAccessCurrent, requestProgramAccess, menu,
                                                  std::move(history)));
    return menu;
}

} // namespace quaymark::ApplicationContextMenu
