#include "App/PanelNewItemSources.hpp"

#include "Services/RunningAppsService.hpp"
#include "Stores/AppState.hpp"
#include "Stores/BrowserWindowInventoryPolicy.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

QCoro::Task<void> newItemOpenBrowserWindow(QPointer<AppState> state, RunningAppInfo app)
{
    const std::shared_ptr<RunningAppsService> service = state ? state->runningAppsService() : nullptr;
    if (!service)
        co_return;
    const bool made = co_await service->newWindow(app);
    // The list shows the new window with the next refresh of the running applications.
    if (made && state)
        state->refreshRunningAppsSoon(false, true);
}

} // namespace

namespace PanelNewItemSources {

NewItemSources make(AppState& appState)
{
    QPointer<AppState> state(&appState);
    NewItemSources sources;
    sources.programAccess = [](const RunningAppInfo& app) -> std::optional<NewItemProgramAccess> {
        if (!app.isRunning)
            return std::nullopt;
        const std::optional<BrowserProgramKind> kind = BrowserProgramAccessPolicy::kind(app.bundleIdentifier, false);
        if (!kind)
            return std::nullopt;
        return NewItemProgramAccess{app.pid, *kind};
    };
    sources.chromeTabs = [state](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
        if (!state)
            return std::nullopt;
        for (const ChromeWindowTabsInfo& info : state->chromeTabsByChromeWindowID())
            if (info.systemWindowID == window.id)
                return info;
        return std::nullopt;
    };
    sources.genericTabs = [state](quint32 windowID) -> std::optional<GenericWindowTabsInfo> {
        if (!state)
            return std::nullopt;
        const auto found = state->genericTabsByWindowID().constFind(windowID);
        if (found == state->genericTabsByWindowID().constEnd())
            return std::nullopt;
        return *found;
    };
    sources.conversationProjects = [state](const RunningAppInfo& app) {
        if (!state)
            return QList<DivedSidebarProjectInfo>();
        const auto kind = BrowserProgramAccessPolicy::kind(app.bundleIdentifier, false);
        const AppState::ConversationValues& values = state->conversationValues();
        switch (kind.value_or(BrowserProgramKind::otherBrowser)) {
        case BrowserProgramKind::dived:
            return values.divedSidebarProjects;
        case BrowserProgramKind::claude:
            return values.claudeSidebarProjects;
        case BrowserProgramKind::workBuddy:
            return values.workBuddySidebarProjects;
        case BrowserProgramKind::dsh:
            return values.dshSidebarProjects;
        default:
            return QList<DivedSidebarProjectInfo>();
        }
    };
    sources.actions.newBrowserTab = [state](const RunningAppInfo& app) { newItemOpenBrowserWindow(state, app); };
    return sources;
}

} // namespace PanelNewItemSources

} // namespace quaymark
