#include "Stores/AppState/AppState.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/AppState/Browsers/Generic/AppStateGenericTabWork.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace tab_batches_detail {

const QString tabBatchesDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");

bool tabBatchesIsDia(const GenericTabInfo& tab)
{
    return tab.bundleIdentifier && tab.bundleIdentifier->compare(tabBatchesDiaBundleIdentifier, Qt::CaseInsensitive) == 0;
}

QString tabBatchesFeatureName(BrowserTabBatchAction action)
{
    return action == BrowserTabBatchAction::close ? AppFeatureName::closeBrowserTabs() : AppFeatureName::manageBrowserTabs();
}

PermissionResumePolicy tabBatchesResumePolicy(BrowserTabBatchAction action)
{
    return action == BrowserTabBatchAction::close ? PermissionResumePolicy::manualRetry : PermissionResumePolicy::automaticOnce;
}

template <typename Tab>
QSet<QString> tabBatchesIDs(const QList<Tab>& tabs)
{
    QSet<QString> ids;
    for (const Tab& tab : tabs)
        ids.insert(tab.id);
    return ids;
}

// One tab of an other-browser batch, on the browser process's executor; true when it was done.
bool tabBatchesPerform(BrowserTabBatchAction action, const GenericTabInfo& tab, const DiaTabsService* dia,
                       const AccessibilityTabsService* tabs, platform::KeyEvents* keyEvents)
{
    const bool isDia = tabBatchesIsDia(tab);
    switch (action) {
    case BrowserTabBatchAction::duplicate:
        if (isDia)
            return dia && DiaTabsService::tabLocator(tab.id) && dia->duplicate(tab);
        return tabs && tabs->duplicate(tab);
    case BrowserTabBatchAction::reload: {
        bool selected = false;
        if (isDia)
            selected = dia && DiaTabsService::tabLocator(tab.id) && dia->focus(tab);
        else
            selected = tabs && tabs->selectMatchingTab(tab);
        return selected && keyEvents
            && keyEvents->postKeyStroke(platform::VirtualKey::R, AccessibilityTabsService::commandFlag, tab.ownerPID);
    }
    case BrowserTabBatchAction::close:
        break;
    }
    if (isDia && dia && DiaTabsService::tabLocator(tab.id) && dia->close(tab))
        return true;
    if (!tabs)
        return false;
    const AccessibilityTabCloseResult result = tabs->closeUsingAccessibility(tab);
    return result == AccessibilityTabCloseResult::closedTab || result == AccessibilityTabCloseResult::closedWindow;
}

} // namespace tab_batches_detail

using namespace tab_batches_detail;

// --- Chrome ----------------------------------------------------------------------------------------

void AppState::performChromeTabBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs,
                                     std::optional<quint64> interactionGeneration)
{
    if (isBrowserTabMoveInProgress() || tabs.isEmpty())
        return;
    const QList<ChromeTabInfo> ordered =
        BrowserTabBatchOrder::ordered(action, tabs, [](const ChromeTabInfo& tab) { return tab.index; });
    const QString featureName = tabBatchesFeatureName(action);
    const QPointer<AppState> self(this);
    auto allCurrent = [self, ordered] {
        return self && std::all_of(ordered.cbegin(), ordered.cend(), [&](const ChromeTabInfo& tab) {
                   return self->isCurrentChromeTab(tab);
               });
    };
    runAfterChromeAutomationPermission(
        featureName, true, tabBatchesResumePolicy(action), allCurrent, {},
        [self, action, ordered, interactionGeneration, featureName, allCurrent] {
            // The fast path runs this at once: a tab gone meanwhile drops the whole batch here too.
            if (!allCurrent())
                return;
            auto& values = self->m_tabActions;
            bool closesWholeWindow = false;
            if (action == BrowserTabBatchAction::close) {
                const QSet<QString> ids = tabBatchesIDs(ordered);
                const auto window = self->m_tabs.chromeTabsByChromeWindowID.constFind(ordered.first().chromeWindowID);
                closesWholeWindow = window != self->m_tabs.chromeTabsByChromeWindowID.constEnd()
                    && std::all_of(window->tabs.cbegin(), window->tabs.cend(),
                                   [&](const ChromeTabInfo& tab) { return ids.contains(tab.id); });
            }
            const quint64 actionGeneration = ++values.chromeTabActionGeneration;
            ++values.chromeTabsRefreshGeneration;
            values.isRefreshingChromeTabs = false;
            if (action == BrowserTabBatchAction::close) {
                self->notePendingClosedChromeTabs(tabBatchesIDs(ordered));
                self->removeChromeTabsFromCache(ordered);
            }

            const std::shared_ptr<ChromeTabsService> service = self->m_env.chromeTabsService;
            const auto perform = [service, action, ordered] {
                if (!service)
                    return ChromeTabBatchResult{{}, tabBatchesIDs(ordered)};
                return service->performBatch(action, ordered);
            };
            const auto finish = [self, action, featureName, actionGeneration, closesWholeWindow](const ChromeTabBatchResult& result) {
                if (self)
                    self->finishChromeTabBatch(action, featureName, actionGeneration, closesWholeWindow, result);
            };
            if (!interactionGeneration) {
                // The script waits on the browser: off the main thread.
                SerialQueue::runConcurrently([perform, finish] {
                    const ChromeTabBatchResult result = perform();
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, result] { finish(result); },
                                              Qt::QueuedConnection);
                });
                return;
            }
            auto future = values.browserTabInteractionExecutor->perform(*interactionGeneration, perform);
            [](QPointer<AppState> state, QFuture<std::optional<ChromeTabBatchResult>> pending, QList<ChromeTabInfo> batch,
               std::function<void(const ChromeTabBatchResult&)> done) -> QCoro::Task<void> {
                const std::optional<ChromeTabBatchResult> result = co_await pending;
                if (!state)
                    co_return;
                if (!result)
                    state->reconcileCancelledChromeTabBatch(batch);
                else
                    done(*result);
            }(self, std::move(future), ordered, finish);
        });
}

void AppState::finishChromeTabBatch(BrowserTabBatchAction action, const QString& featureName, quint64 actionGeneration,
                                    bool closesWholeWindow, const ChromeTabBatchResult& result)
{
    if (action == BrowserTabBatchAction::close)
        forgetPendingClosedChromeTabs(result.failedTabIDs);
    if (!result.failedTabIDs.isEmpty()) {
        if (!result.succeededTabIDs.isEmpty())
            beep();
        else
            reportChromeAutomationFailure(featureName, ChromeAutomationFailureContext::browserAction);
    }
    // A newer Chrome action refreshes for itself.
    if (m_tabActions.chromeTabActionGeneration != actionGeneration)
        return;
    if (closesWholeWindow && !result.succeededTabIDs.isEmpty())
        refreshRunningAppsSoon(false, false);
    refreshChromeTabs(m_apps.runningApps, true, false, false);
}

void AppState::removeChromeTabsFromCache(const QList<ChromeTabInfo>& tabs)
{
    if (tabs.isEmpty())
        return;
    QHash<QString, QSet<QString>> idsByWindow;
    for (const ChromeTabInfo& tab : tabs)
        idsByWindow[tab.chromeWindowID].insert(tab.id);
    QHash<QString, ChromeWindowTabsInfo> windows = m_tabs.chromeTabsByChromeWindowID;
    for (auto group = idsByWindow.cbegin(); group != idsByWindow.cend(); ++group) {
        const auto found = windows.find(group.key());
        if (found == windows.end())
            continue;
        QList<ChromeTabInfo> kept;
        for (const ChromeTabInfo& tab : std::as_const(found->tabs))
            if (!group->contains(tab.id))
                kept.append(tab);
        if (kept.size() == found->tabs.size())
            continue;
        ChromeWindowTabsInfo window;
        window.id = found->id;
        window.systemWindowID = found->systemWindowID;
        window.chromeWindowID = found->chromeWindowID;
        window.activeTabIndex = found->activeTabIndex;
        window.tabs = std::move(kept);
        m_chromeTabs.chromeWindowIDBySystemWindowID.insert(window.systemWindowID, window.chromeWindowID);
        updateChromeWindowFrame(window.systemWindowID, window.chromeWindowID);
        *found = std::move(window);
    }
    if (windows != m_tabs.chromeTabsByChromeWindowID)
        setChromeTabsByChromeWindowID(std::move(windows));
}

void AppState::reconcileCancelledChromeTabBatch(const QList<ChromeTabInfo>& tabs)
{
    forgetPendingClosedChromeTabs(tabBatchesIDs(tabs));
    refreshChromeTabs(m_apps.runningApps, true, false, false);
}

// --- Other browsers --------------------------------------------------------------------------------

void AppState::performGenericTabBatch(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs,
                                      std::optional<quint64> interactionGeneration)
{
    if (isBrowserTabMoveInProgress() || tabs.isEmpty())
        return;
    QStringList bundleIdentifiers;
    for (const GenericTabInfo& tab : tabs)
        if (tab.bundleIdentifier && !bundleIdentifiers.contains(*tab.bundleIdentifier))
            bundleIdentifiers.append(*tab.bundleIdentifier);
    const QString featureName = tabBatchesFeatureName(action);
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        featureName, tabBatchesResumePolicy(action), bundleIdentifiers,
        [self, tabs] {
            return self && std::all_of(tabs.cbegin(), tabs.cend(), [&](const GenericTabInfo& tab) {
                       return self->isCurrentGenericTab(tab);
                   });
        },
        {},
        [self, action, tabs, interactionGeneration, featureName] {
            if (self)
                self->performGenericTabBatchAfterPermission(action, tabs, interactionGeneration, featureName);
        });
}

void AppState::performGenericTabBatchAfterPermission(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs,
                                                     std::optional<quint64> interactionGeneration, const QString& featureName)
{
    if (tabs.isEmpty())
        return;
    const QList<GenericTabInfo> ordered =
        BrowserTabBatchOrder::ordered(action, tabs, [](const GenericTabInfo& tab) { return tab.index; });
    if (action == BrowserTabBatchAction::close) {
        invalidateAccessibilityTabRefresh();
        for (const GenericTabInfo& tab : ordered) {
            notePendingClosedGenericTabs({tab.lastingID()});
            removeGenericTabFromCache(tab);
        }
    }
    const quint64 generation = interactionGeneration ? *interactionGeneration : clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    const std::shared_ptr<AccessibilityTabsService> service = m_env.accessibilityTabsService;
    const std::shared_ptr<platform::KeyEvents> keyEvents = m_env.keyEvents;
    QStringList bundleIdentifiers;
    bool hasDiaTab = false;
    for (const GenericTabInfo& tab : ordered) {
        if (tab.bundleIdentifier && !bundleIdentifiers.contains(*tab.bundleIdentifier))
            bundleIdentifiers.append(*tab.bundleIdentifier);
        hasDiaTab = hasDiaTab || tabBatchesIsDia(tab);
    }
    runOnGenericTabProcess(
        ordered.first().ownerPID, generation,
        [action, ordered, dia, service, keyEvents] {
            QSet<QString> failed;
            for (const GenericTabInfo& tab : ordered)
                if (!tabBatchesPerform(action, tab, dia.get(), service.get(), keyEvents.get()))
                    failed.insert(tab.id);
            return failed;
        },
        [action, ordered, featureName, bundleIdentifiers, hasDiaTab](AppState& state, std::optional<QSet<QString>> failed) {
            if (action == BrowserTabBatchAction::close) {
                for (const GenericTabInfo& tab : ordered)
                    state.m_genericTabs.pendingClosedGenericTabIDs.remove(tab.lastingID());
                state.refreshBrowserWindowInventorySoon();
            }
            if (failed && !failed->isEmpty()) {
                if (state.isProcessTrusted())
                    state.beep();
                else
                    state.presentGenericBrowserPermissions(featureName, bundleIdentifiers);
            }
            state.refreshAccessibilityTabs(state.m_apps.runningApps, true, false);
            // Dia's tabs are listed by Dia's own read: it brings back those the batch did not close.
            if (hasDiaTab)
                state.refreshDiaTabs(state.m_apps.runningApps, true, false);
        });
}

} // namespace quaymark
