#include "Stores/AppState.hpp"

#include "Services/ChromeTabsService.hpp"
#include "Services/RunningAppsService.hpp"
#include "Stores/AppStateTasks.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace quaymark {

namespace app_state_chrome_inventory_detail {

const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");

} // namespace app_state_chrome_inventory_detail

void AppState::refreshChromeTabInventory()
{
    using app_state_chrome_inventory_detail::chromeBundleIdentifier;
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    if (!service || isBrowserTabMoveInProgress())
        return;
    RefreshGate& gate = m_tasks->chromeTabInventory;
    if (!gate.begin())
        return;

    // Browsers do not get their windows with the running list (their own window scan lists
    // them): Chrome's are read from the window list here, the other processes left out.
    QList<WindowInfo> windows;
    QSet<qint32> chromeProcesses;
    QSet<qint32> otherProcesses;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (!app.isRunning)
            continue;
        if (app.bundleIdentifier == chromeBundleIdentifier) {
            chromeProcesses.insert(app.pid);
            windows << app.windows;
        } else {
            otherProcesses.insert(app.pid);
        }
    }
    if (windows.isEmpty() && !chromeProcesses.isEmpty() && m_env.runningAppsService) {
        const auto byProcess = m_env.runningAppsService->windowListService().windowsByPID(otherProcesses);
        for (const qint32 pid : std::as_const(chromeProcesses))
            windows << byProcess.value(pid);
    }
    // The pairing published last is the one remembered.
    QHash<quint32, QString> known;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID))
        known.insert(window.systemWindowID, window.chromeWindowID);

    const quint64 generation = gate.advanceGeneration();
    const qint64 moveGeneration = m_tabActions.chromeTabsRefreshGeneration;
    const QPointer<AppState> self(this);
    QThreadPool::globalInstance()->start([self, service, windows = std::move(windows), known = std::move(known),
                                          generation, moveGeneration] {
        ChromeTabsSnapshot snapshot = service->snapshotWithLoading(windows, known, true);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, snapshot = std::move(snapshot), generation, moveGeneration] {
                if (self)
                    self->finishChromeTabInventory(snapshot, generation, moveGeneration);
            },
            Qt::QueuedConnection);
    });
}

void AppState::finishChromeTabInventory(const ChromeTabsSnapshot& snapshot, quint64 generation, qint64 moveGeneration)
{
    RefreshGate& gate = m_tasks->chromeTabInventory;
    const bool again = gate.finish();
    // A tab move started or ended meanwhile, or a newer read was asked for: this one is stale.
    const bool current = gate.isCurrent(generation) && moveGeneration == m_tabActions.chromeTabsRefreshGeneration
        && !isBrowserTabMoveInProgress();
    if (current) {
        switch (snapshot.status) {
        case ChromeTabsSnapshotStatus::success:
        case ChromeTabsSnapshotStatus::noWindows: {
            QHash<QString, ChromeWindowTabsInfo> tabs;
            for (const ChromeWindowTabsInfo& window : snapshot.tabsByWindowID)
                tabs.insert(window.chromeWindowID, chromeWindowPreservingPublishedState(window, {}));
            noteChromeTabMapWillChange(tabs, snapshot.loadingTabIDs);
            setChromeTabsByChromeWindowID(std::move(tabs));
            setLoadingBrowserTabs(snapshot.loadingTabIDs, m_tabs.diaLoadingTabIDs);
            ingestBrowserTabPreviewTargetsIfNeeded();
            scheduleBrowserTabFaviconSync();
            if (snapshot.status == ChromeTabsSnapshotStatus::success)
                noteChromeTabScanResult(true);
            break;
        }
        case ChromeTabsSnapshotStatus::scriptFailed:
        case ChromeTabsSnapshotStatus::decodeFailed:
            // What is shown stays until a read succeeds.
            noteChromeTabScanResult(false);
            break;
        }
    }
    if (again)
        refreshChromeTabInventory();
}

} // namespace quaymark
