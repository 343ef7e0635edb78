#include "App/Panel/PanelNewItemSources.hpp"

#include "App/Conversations/ConversationActions.hpp"
#include "Foundation/SerialQueue.hpp"

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"

#include <QCoreApplication>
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

// A new tab in a Chrome window by script, off the main thread; with no window to name (or no
// answer) the browser gets a new window instead. The new tab shows in the list at once.
void newItemOpenChromeTab(QPointer<AppState> state, RunningAppInfo app, std::optional<ChromeWindowTabsInfo> window)
{
    const std::shared_ptr<ChromeTabsService> service = state ? state->chromeTabsService() : nullptr;
    if (!service) {
        newItemOpenBrowserWindow(state, std::move(app));
        return;
    }
    SerialQueue::runConcurrently([state, service, app = std::move(app), window = std::move(window)]() mutable {
        if (!window) {
            if (const std::optional<QString> front = service->frontWindowID()) {
                window = ChromeWindowTabsInfo{};
                window->chromeWindowID = *front;
            }
        }
        const std::optional<ChromeTabInsertionResult> inserted = window ? service->newTab(*window) : std::nullopt;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, app, inserted] {
                if (!state)
                    return;
                if (inserted) {
                    // Shown at once; the next read brings the browser's own title.
                    const QString url = ChromeTabsService::newTabAddress;
                    state->insertChromeTab(*inserted, ChromeTabsService::displayTitle(QString(), url), url, std::nullopt);
                    state->refreshRunningAppsSoon(false, true);
                } else {
                    newItemOpenBrowserWindow(state, app);
                }
            },
            Qt::QueuedConnection);
    });
}

bool newItemIsChrome(const RunningAppInfo& app)
{
    return app.bundleIdentifier == QLatin1String("com.google.Chrome");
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
        return state->chromeTabs(window);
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
    ConversationActions::installNewItemActions(sources.actions, appState);
    sources.actions.newBrowserTab = [state](const RunningAppInfo& app) {
        if (newItemIsChrome(app))
            newItemOpenChromeTab(state, app, std::nullopt);
        else
            newItemOpenBrowserWindow(state, app);
    };
    sources.actions.newChromeTab = [state](const ChromeWindowTabsInfo& window) {
        if (!state)
            return;
        for (const RunningAppInfo& app : state->runningApps())
            if (newItemIsChrome(app) && app.isRunning)
                return newItemOpenChromeTab(state, app, window);
    };
    return sources;
}

} // namespace PanelNewItemSources

} // namespace quaymark
