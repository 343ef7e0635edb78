#include "Stores/AppState/AppState.hpp"

#include "Models/Browsers/Favicons/BrowserFaviconObservation.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/OffMainThread.hpp"
#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"

#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace quaymark {

namespace {

const QString chromeActionsBundleIdentifier = QStringLiteral("com.google.Chrome");

} // namespace

// ---- Runners ----------------------------------------------------------------------------------

void AppState::refreshChromeTabsNow()
{
    refreshChromeTabs(m_apps.runningApps, true, false, false);
}

void AppState::runChromeTabAction(const QString& featureName, bool refreshWindows,
                                  std::optional<quint64> interactionGeneration, ChromeTabScriptAction action)
{
    ++m_tabActions.chromeTabsRefreshGeneration;
    m_tabActions.isRefreshingChromeTabs = false;
    const QPointer<AppState> self(this);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    if (!service || !action) {
        finishChromeTabAction(featureName, false, refreshWindows);
        return;
    }
    if (!interactionGeneration) {
        runOffMainThread([service, action] { return action(*service); },
                         [self, featureName, refreshWindows](bool succeeded) {
                             if (self)
                                 self->finishChromeTabAction(featureName, succeeded, refreshWindows);
                         });
        return;
    }
    // One interaction at a time; an older generation than the executor has seen never runs, and a
    // newer selection that came in meanwhile makes this one silent.
    [](QPointer<AppState> self, std::shared_ptr<ChromeTabsService> service,
       std::shared_ptr<BrowserTabInteractionSerialExecutor> executor,
       std::shared_ptr<BrowserTabInteractionGenerationGate> gate, quint64 generation, ChromeTabScriptAction action,
       QString featureName, bool refreshWindows) -> QCoro::Task<void> {
        auto future = executor->perform(generation, [service, gate, generation, action]() -> std::optional<bool> {
            if (!gate->isCurrent(generation))
                return std::nullopt;
            return action(*service);
        });
        const std::optional<std::optional<bool>> outcome = co_await future;
        if (!outcome || !*outcome || !gate->isCurrent(generation))
            co_return;
        if (self)
            self->finishChromeTabAction(featureName, **outcome, refreshWindows);
    }(self, service, m_tabActions.browserTabInteractionExecutor, m_tabActions.browserTabInteractionGenerationGate,
      *interactionGeneration, std::move(action), featureName, refreshWindows);
}

void AppState::finishChromeTabAction(const QString& featureName, bool succeeded, bool refreshWindows)
{
    if (succeeded) {
        if (refreshWindows)
            refreshRunningAppsSoon(false, false);
    } else {
        m_chromeTabs.pendingClosedChromeTabIDs.clear();
        reportChromeAutomationFailure(featureName, ChromeAutomationFailureContext::browserAction);
    }
    refreshChromeTabsNow();
}

void AppState::runChromeTabClose(const QString& featureName, ChromeTabCloseAction action)
{
    const quint64 generation = ++m_tabActions.chromeTabActionGeneration;
    ++m_tabActions.chromeTabsRefreshGeneration;
    m_tabActions.isRefreshingChromeTabs = false;
    const QPointer<AppState> self(this);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    if (!service || !action) {
        finishChromeTabClose(featureName, generation, {});
        return;
    }
    runOffMainThread([service, action] { return action(*service); },
                     [self, featureName, generation](const ChromeTabCloseResult& result) {
                         if (self)
                             self->finishChromeTabClose(featureName, generation, result);
                     });
}

void AppState::finishChromeTabClose(const QString& featureName, quint64 generation, const ChromeTabCloseResult& result)
{
    // A newer close or insertion owns the list now, failures included.
    if (generation != m_tabActions.chromeTabActionGeneration)
        return;
    if (!result.didRun) {
        m_chromeTabs.pendingClosedChromeTabIDs.clear();
        reportChromeAutomationFailure(featureName, ChromeAutomationFailureContext::browserAction);
        refreshChromeTabsNow();
        return;
    }
    ++m_tabActions.chromeTabsRefreshGeneration;
    m_tabActions.isRefreshingChromeTabs = false;
    if (result.windowSnapshot) {
        updateChromeTabs(*result.windowSnapshot);
        return;
    }
    refreshRunningAppsSoon(false, false);
    refreshChromeTabsNow();
}

void AppState::runChromeTabInsertion(const QString& featureName, const QString& title, const QString& url,
                                     const std::optional<QByteArray>& faviconData, ChromeTabInsertionAction action)
{
    ++m_tabActions.chromeTabActionGeneration;
    ++m_tabActions.chromeTabsRefreshGeneration;
    m_tabActions.isRefreshingChromeTabs = false;
    const QPointer<AppState> self(this);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    if (!service || !action) {
        finishChromeTabInsertion(featureName, std::nullopt, title, url, faviconData);
        return;
    }
    runOffMainThread([service, action] { return action(*service); },
                     [self, featureName, title, url, faviconData](const std::optional<ChromeTabInsertionResult>& result) {
                         if (self)
                             self->finishChromeTabInsertion(featureName, result, title, url, faviconData);
                     });
}

void AppState::finishChromeTabInsertion(const QString& featureName, const std::optional<ChromeTabInsertionResult>& result,
                                        const QString& title, const QString& url,
                                        const std::optional<QByteArray>& faviconData)
{
    if (result) {
        ++m_tabActions.chromeTabsRefreshGeneration;
        m_tabActions.isRefreshingChromeTabs = false;
        insertChromeTab(*result, title, url, faviconData);
    } else {
        reportChromeAutomationFailure(featureName, ChromeAutomationFailureContext::browserAction);
    }
    refreshChromeTabsNow();
}

// ---- Single-tab actions -----------------------------------------------------------------------

QString AppState::newChromeTabPlaceholderTitle()
{
    return QString::fromUtf8("\u65b0\u6807\u7b7e\u9875");
}

QString AppState::newChromeTabPlaceholderURL()
{
    return ChromeTabsService::newTabAddress;
}

bool AppState::isCurrentChromeTab(const ChromeTabInfo& tab) const
{
    const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(tab.chromeWindowID);
    if (window == m_tabs.chromeTabsByChromeWindowID.cend())
        return false;
    return std::any_of(window->tabs.cbegin(), window->tabs.cend(), [&](const ChromeTabInfo& candidate) {
        return candidate.id == tab.id && candidate.chromeTabID == tab.chromeTabID;
    });
}

void AppState::select(const ChromeTabInfo& chromeTab)
{
    prepareForContentActivation();
    if (m_tabActions.isBrowserTabMoveInProgress) {
        beep();
        return;
    }
    const RunningAppInfo* chrome = nullptr;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (app.bundleIdentifier == chromeActionsBundleIdentifier && app.isRunning) {
            chrome = &app;
            break;
        }
    }
    if (!chrome) {
        beep();
        return;
    }
    const std::optional<BrowserTabShortcutProcessIdentity> process =
        m_env.workspace ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, chrome->pid,
                                                                            chromeActionsBundleIdentifier)
                        : std::nullopt;
    if (!process) {
        beep();
        return;
    }
    if (m_tabActions.browserTabShortcutChromePermissionProbe || m_tabActions.isChromeAutomationFailureProbeInProgress) {
        beep();
        return;
    }
    const quint64 generation = selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::chrome(chromeTab, *process));
    activateChromeTab(chromeTab, generation);
}

void AppState::activateChromeTab(const ChromeTabInfo& tab, quint64 generation)
{
    // The row shows the tab active at once.
    activateChromeTabInCache(tab);
    // One tab switch at a time waits for the permission check.
    if (!m_tabActions.chromeAutomationPermissionCache.isConfirmed && m_tabActions.browserTabShortcutChromePermissionProbe) {
        beep();
        return;
    }
    const QPointer<AppState> self(this);
    // The gate holds the probe while the check runs and lets go of it however the check ends.
    runAfterChromeAutomationPermissionHoldingShortcutProbe(
        generation, AppFeatureName::switchBrowserTab(), PermissionResumePolicy::automaticOnce,
        [self, tab] { return self && self->isCurrentChromeTab(tab); },
        [self, tab, generation] {
            // A newer selection took over meanwhile: this one stays silent.
            if (!self || !self->m_tabActions.browserTabInteractionGenerationGate->isCurrent(generation))
                return;
            self->runChromeTabAction(AppFeatureName::switchBrowserTab(), true, generation,
                                     [tab](const ChromeTabsService& service) { return service.activate(tab); });
        });
}

void AppState::close(const ChromeTabInfo& chromeTab)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::closeBrowserTab(), true, PermissionResumePolicy::manualRetry,
        [self, chromeTab] { return self && self->isCurrentChromeTab(chromeTab); }, {},
        [self, chromeTab] {
            if (!self)
                return;
            self->m_chromeTabs.pendingClosedChromeTabIDs.insert(chromeTab.id);
            self->removeChromeTabFromCache(chromeTab);
            self->runChromeTabClose(AppFeatureName::closeBrowserTab(),
                                    [chromeTab](const ChromeTabsService& service) { return service.close(chromeTab); });
        });
}

void AppState::reload(const ChromeTabInfo& chromeTab)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    // The reloaded page's icon is read again even when its address stays the same.
    if (const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(chromeTab)) {
        BrowserFaviconObservationChanges changes;
        changes.changedKeys.insert(*key);
        handleBrowserFaviconObservationChanges(changes);
    }
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::refreshBrowserTab(), true, PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, chromeTab] {
            if (self)
                self->runChromeTabAction(AppFeatureName::refreshBrowserTab(), false, std::nullopt,
                                         [chromeTab](const ChromeTabsService& service) { return service.reload(chromeTab); });
        });
}

void AppState::newChromeTab(const ChromeTabInfo& after)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::newBrowserTab(), true, PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, after] {
            if (self)
                self->runChromeTabInsertion(AppFeatureName::newBrowserTab(), newChromeTabPlaceholderTitle(),
                                            newChromeTabPlaceholderURL(), std::nullopt,
                                            [after](const ChromeTabsService& service) { return service.newTabAfter(after); });
        });
}

void AppState::newChromeTab(const ChromeWindowTabsInfo& in)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::newBrowserTab(), true, PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, in] {
            if (self)
                self->runChromeTabInsertion(AppFeatureName::newBrowserTab(), newChromeTabPlaceholderTitle(),
                                            newChromeTabPlaceholderURL(), std::nullopt,
                                            [in](const ChromeTabsService& service) { return service.newTab(in); });
        });
}

void AppState::duplicate(const ChromeTabInfo& chromeTab)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::duplicateBrowserTab(), true, PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, chromeTab] {
            if (self)
                self->runChromeTabInsertion(
                    AppFeatureName::duplicateBrowserTab(), chromeTab.title, chromeTab.url, chromeTab.faviconData,
                    [chromeTab](const ChromeTabsService& service) { return service.duplicate(chromeTab); });
        });
}

void AppState::openInIncognito(const ChromeTabInfo& chromeTab)
{
    if (m_tabActions.isBrowserTabMoveInProgress || chromeTab.isIncognito)
        return;
    const QPointer<AppState> self(this);
    runAfterChromeAutomationPermission(
        AppFeatureName::openBrowserTabPrivate(), true, PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, chromeTab] {
            if (self)
                self->runChromeTabAction(AppFeatureName::openBrowserTabPrivate(), true, std::nullopt,
                                         [chromeTab](const ChromeTabsService& service) {
                                             return service.openInIncognito(chromeTab);
                                         });
        });
}

// ---- Cache edits --------------------------------------------------------------------------------

void AppState::storeChromeWindowEdit(ChromeWindowTabsInfo window)
{
    const quint32 systemWindowID = window.systemWindowID;
    const QString chromeWindowID = window.chromeWindowID;
    QHash<QString, ChromeWindowTabsInfo> map = m_tabs.chromeTabsByChromeWindowID;
    map.insert(window.id, std::move(window));
    setChromeTabsByChromeWindowID(std::move(map));
    m_chromeTabs.chromeWindowIDBySystemWindowID.insert(systemWindowID, chromeWindowID);
    updateChromeWindowFrame(systemWindowID, chromeWindowID);
}

void AppState::activateChromeTabInCache(const ChromeTabInfo& tab)
{
    const auto stored = m_tabs.chromeTabsByChromeWindowID.constFind(tab.chromeWindowID);
    if (stored == m_tabs.chromeTabsByChromeWindowID.cend())
        return;
    ChromeWindowTabsInfo window = *stored;
    for (ChromeTabInfo& candidate : window.tabs) {
        const bool isActive = candidate.id == tab.id;
        if (candidate.isActive != isActive)
            candidate.isActive = isActive;
    }
    window.activeTabIndex = tab.index;
    storeChromeWindowEdit(std::move(window));
}

void AppState::removeChromeTabFromCache(const ChromeTabInfo& tab)
{
    const auto stored = m_tabs.chromeTabsByChromeWindowID.constFind(tab.chromeWindowID);
    if (stored == m_tabs.chromeTabsByChromeWindowID.cend())
        return;
    ChromeWindowTabsInfo window = *stored;
    if (window.tabs.removeIf([&](const ChromeTabInfo& candidate) { return candidate.id == tab.id; }) == 0)
        return;
    storeChromeWindowEdit(std::move(window));
}

void AppState::updateChromeTabs(const ChromeTabOperationResult& result)
{
    const auto stored = m_tabs.chromeTabsByChromeWindowID.constFind(result.chromeWindowID);
    if (stored == m_tabs.chromeTabsByChromeWindowID.cend()) {
        refreshChromeTabsNow();
        return;
    }
    QHash<QString, QByteArray> faviconByID;
    QHash<QString, QByteArray> faviconByURL;
    for (const ChromeTabInfo& cached : stored->tabs) {
        if (!cached.faviconData)
            continue;
        faviconByID.insert(cached.id, *cached.faviconData);
        faviconByURL.insert(cached.url, *cached.faviconData);
    }
    QList<NowPlayingInfo> items = m_players.merge.allItems;
    items.append(m_players.merge.blockedAudibleItems);
    const QHash<QString, ChromeTabAudioState> audio = ChromeTabAudioStateResolver::states(items, result.tabs);

    ChromeWindowTabsInfo window;
    window.id = result.chromeWindowID;
    window.chromeWindowID = result.chromeWindowID;
    window.systemWindowID = stored->systemWindowID;
    window.activeTabIndex = result.activeTabIndex;
    window.tabs = result.tabs;
    for (ChromeTabInfo& tab : window.tabs) {
        if (!tab.faviconData) {
            if (const auto byID = faviconByID.constFind(tab.id); byID != faviconByID.cend())
                tab.faviconData = *byID;
            else if (const auto byURL = faviconByURL.constFind(tab.url); byURL != faviconByURL.cend())
                tab.faviconData = *byURL;
        }
        tab.audioState = audio.contains(tab.id) ? std::optional(ChromeTabAudioState::audible) : std::nullopt;
    }
    storeChromeWindowEdit(std::move(window));
    scheduleBrowserTabFaviconSync();
}

} // namespace quaymark
