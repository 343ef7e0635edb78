#include "Stores/AppState/AppState.hpp"

#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Browsers/Chromium/ChromeWindowTitleRefreshPolicy.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Browsers/Chromium/ChromeWindowMatchingPolicy.hpp"
#include "Services/NowPlaying/ChromeTabPlayerControl.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace quaymark {

namespace app_state_chrome_refresh_detail {

const QString chromeBundleID = QStringLiteral("com.google.Chrome");

const RunningAppInfo* runningChrome(const QList<RunningAppInfo>& apps)
{
    for (const RunningAppInfo& app : apps) {
        if (app.bundleIdentifier == chromeBundleID && app.isRunning)
            return &app;
    }
    return nullptr;
}

QString accessWord(const std::optional<BrowserProgramAccessSnapshot>& snapshot)
{
    if (!snapshot)
        return QStringLiteral("missing");
    switch (snapshot->state) {
    case BrowserProgramAccessState::checking:
        return QStringLiteral("checking");
    case BrowserProgramAccessState::locked:
        return QStringLiteral("locked");
    case BrowserProgramAccessState::needsRestart:
        return QStringLiteral("needs_restart");
    case BrowserProgramAccessState::unlocked:
        return QStringLiteral("unlocked");
    }
    return QStringLiteral("missing");
}

QString fullDiskAccessWord(FullDiskAccessEffectiveState state)
{
    switch (state) {
    case FullDiskAccessEffectiveState::unavailable:
        return QStringLiteral("unavailable");
    case FullDiskAccessEffectiveState::needsRestart:
        return QStringLiteral("needs_restart");
    case FullDiskAccessEffectiveState::effective:
        return QStringLiteral("effective");
    }
    return QStringLiteral("unavailable");
}

QString automationWord(platform::PermissionStatus status)
{
    switch (status) {
    case platform::PermissionStatus::Allowed:
        return QStringLiteral("allowed");
    case platform::PermissionStatus::Denied:
        return QStringLiteral("denied");
    case platform::PermissionStatus::NotDetermined:
        return QStringLiteral("not_determined");
    case platform::PermissionStatus::Unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString snapshotStatusWord(ChromeTabsSnapshotStatus status)
{
    switch (status) {
    case ChromeTabsSnapshotStatus::noWindows:
        return QStringLiteral("no_windows");
    case ChromeTabsSnapshotStatus::scriptFailed:
        return QStringLiteral("script_failed");
    case ChromeTabsSnapshotStatus::decodeFailed:
        return QStringLiteral("decode_failed");
    case ChromeTabsSnapshotStatus::success:
        return QStringLiteral("success");
    }
    return QStringLiteral("script_failed");
}

QString chromeFaviconKeyText(const ChromeTabInfo& tab)
{
    return tab.chromeWindowID + QLatin1Char('|') + tab.chromeTabID;
}

// Every tab in one list: windows by Chrome window id (text order), tabs in window order.
template <class Map>
QList<ChromeTabInfo> flattenedChromeTabs(const Map& windows)
{
    QList<const ChromeWindowTabsInfo*> sorted;
    for (const ChromeWindowTabsInfo& window : windows)
        sorted.append(&window);
    std::sort(sorted.begin(), sorted.end(),
              [](const ChromeWindowTabsInfo* a, const ChromeWindowTabsInfo* b) { return a->chromeWindowID < b->chromeWindowID; });
    QList<ChromeTabInfo> tabs;
    for (const ChromeWindowTabsInfo* window : std::as_const(sorted))
        tabs.append(window->tabs);
    return tabs;
}

// Tabs the read found without an icon and the stored map holds none for: their icons from the
// browser's own favicon database (private tabs are never looked up).
// Whether the icon files were asked (a read that asked them may find more when made again); a
// reader given no folders has none to ask.
bool fillMissingChromeFavicons(ChromeTabsSnapshot& snapshot, const QSet<QString>& knownFaviconKeys,
                               const ChromeFaviconReader& reader)
{
    if (reader.dataFolders().isEmpty())
        return false;
    QStringList urls;
    for (const ChromeWindowTabsInfo& window : std::as_const(snapshot.tabsByWindowID)) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (!tab.faviconData && !tab.isIncognito && !tab.url.trimmed().isEmpty()
                && !knownFaviconKeys.contains(chromeFaviconKeyText(tab)))
                urls.append(tab.url);
        }
    }
    if (urls.isEmpty())
        return false;
    const QHash<QString, QByteArray> found = reader.faviconDataByURL(urls);
    if (found.isEmpty())
        return true;
    for (ChromeWindowTabsInfo& window : snapshot.tabsByWindowID) {
        for (ChromeTabInfo& tab : window.tabs) {
            if (tab.faviconData || tab.isIncognito)
                continue;
            if (const auto icon = found.constFind(tab.url); icon != found.constEnd())
                tab.faviconData = *icon;
        }
    }
    return true;
}

} // namespace app_state_chrome_refresh_detail

// What a Chrome read carries from its start to its end.
struct AppState::ChromeTabRead {
    qint64 generation = 0; // chromeTabsRefreshGeneration at the start
    quint64 run = 0;       // the coalesced run
    BrowserProgramScanToken token;
    bool force = false;
    qsizetype windowCount = 0;
    QHash<quint32, QRectF> frameByWindowID;
    QList<WindowInfo> windows;
    std::optional<quint64> answerGeneration; // the runner's, just before the read
    FullDiskAccessEffectiveState fullDiskAccess = FullDiskAccessEffectiveState::unavailable;
};

struct AppState::ChromeTabReadResult {
    platform::PermissionStatus automation = platform::PermissionStatus::Unknown;
    std::optional<ChromeTabsSnapshot> snapshot; // none: the read stopped before the script
    bool askedIconFiles = false;
};

std::optional<Duration> AppState::lastChromeTabsRefreshAt() const
{
    return m_tasks->chromeTabs.lastStart();
}

void AppState::stopCountingChromeTabRead()
{
    m_tabActions.isRefreshingChromeTabs = false;
    m_tasks->chromeTabs.finish(m_tasks->chromeTabsRunningRun);
}

void AppState::refreshChromeTabs(const QList<RunningAppInfo>& apps, bool force, std::optional<bool> includeFavicons,
                                 bool preserveUnobservedTabs)
{
    using namespace app_state_chrome_refresh_detail;
    ++m_chromeTabs.refreshRequests;
    m_chromeTabs.unforcedRefreshRequests += force ? 0 : 1;
    if (isBrowserTabMoveInProgress()) {
        if (force)
            QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_skipped reason=tab_move_in_progress"));
        return;
    }

    const RunningAppInfo* chrome = runningChrome(apps);
    if (!chrome) {
        // Nothing of Chrome's is held and no read of it runs: a clear would change nothing, and
        // the workspace is not asked again.
        if (m_tabs.chromeTabsByChromeWindowID.isEmpty() && m_tabs.chromeLoadingTabIDs.isEmpty()
            && m_chromeTabs.chromeWindowIDBySystemWindowID.isEmpty() && m_chromeTabs.chromeWindowFrameByChromeWindowID.isEmpty()
            && m_chromeTabs.pendingClosedChromeTabIDs.isEmpty() && !m_tabActions.isRefreshingChromeTabs
            && !m_tasks->chromeTabs.isRunning())
            return;
        bool stillListed = false;
        if (m_env.workspace) {
            for (const platform::RunningApplication& app : m_env.workspace->runningApplications())
                stillListed = stillListed || app.bundleIdentifier == chromeBundleID;
        }
        if (stillListed || preserveUnobservedTabs) {
            if (force) {
                QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_skipped reason=window_inventory_unavailable preserve=%1")
                                               .arg(preserveUnobservedTabs ? 1 : 0));
            }
            return;
        }
        ++m_chromeTabs.clearsWithoutChrome;
        clearChromeTabState();
        return;
    }

    if (chrome->windows.isEmpty()) {
        if (force)
            QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_skipped reason=window_inventory_empty"));
        if (m_tabs.chromeTabsByChromeWindowID.isEmpty() || (!force && !isPanelShown())
            || m_chromeTabs.isVerifyingEmptyChromeWindows)
            return;
        const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
        const std::shared_ptr<platform::Permissions> permissions = m_env.permissions;
        if (!service || !permissions)
            return;
        m_chromeTabs.isVerifyingEmptyChromeWindows = true;
        CoalescedRefresh::runDetached(
            this,
            [service, permissions]() -> std::optional<int> {
                if (permissions->automationStatus(chromeBundleID) != platform::PermissionStatus::Allowed)
                    return std::nullopt;
                return service->windowCount();
            },
            [this](std::optional<int> count) { finishEmptyChromeWindowCheck(count); }, int(QThread::LowPriority));
        return;
    }

    const std::optional<BrowserProgramAccessSnapshot> access = browserProgramAccessSnapshot(*chrome);
    const FullDiskAccessSnapshot fullDiskAccess = m_background.fullDiskAccessSnapshot;
    if (!access || access->state != BrowserProgramAccessState::unlocked) {
        if (force) {
            QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_skipped reason=access_gate access_state=%1 fda_effective=%2")
                                           .arg(accessWord(access), fullDiskAccessWord(fullDiskAccess.effectiveState)));
        }
        return;
    }
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const std::shared_ptr<platform::Permissions> permissions = m_env.permissions;
    // Without a script interpreter Chrome's tabs are not read by script at all.
    if (!service || !permissions || !service->runsScripts())
        return;

    // The same answer for the same windows would leave every map as it is: no read.
    const std::optional<quint64> answerGeneration = service->inventoryGeneration();
    if (!includeFavicons.value_or(false) && isChromeTabReadSettled(*chrome, *access, fullDiskAccess.effectiveState, answerGeneration)) {
        ++m_chromeTabs.settledReadsSkipped;
        return;
    }

    CoalescedRefresh& refresh = m_tasks->chromeTabs;
    // A tab action took the running count away: the read still out no longer holds back others.
    if (refresh.isRunning() && !m_tabActions.isRefreshingChromeTabs)
        refresh.finish(m_tasks->chromeTabsRunningRun);
    if (force) {
        if (m_tabActions.isRefreshingChromeTabs) {
            ++m_tabActions.chromeTabsRefreshGeneration;
            m_tabActions.isRefreshingChromeTabs = false;
        }
    } else {
        if (!isPanelShown())
            return;
        if (includeFavicons.value_or(false) && !refresh.isRunning())
            refresh.resetInterval();
    }
    if (refresh.request(force) != CoalescedRefresh::Decision::Start)
        return;

    m_tabActions.isRefreshingChromeTabs = true;
    m_tasks->chromeTabsRunningRun = refresh.generation();
    ChromeTabRead read;
    read.generation = ++m_tabActions.chromeTabsRefreshGeneration;
    read.run = refresh.generation();
    read.token = BrowserProgramScanToken{access->programID, access->processID, access->accessGeneration};
    read.force = force;
    read.windowCount = chrome->windows.size();
    read.windows = chrome->windows;
    read.answerGeneration = includeFavicons.value_or(false) ? std::nullopt : answerGeneration;
    read.fullDiskAccess = fullDiskAccess.effectiveState;
    QElapsedTimer started;
    started.start();

    if (force) {
        QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_started windows=%1 access_state=%2 fda_effective=%3")
                                       .arg(chrome->windows.size())
                                       .arg(accessWord(access), fullDiskAccessWord(fullDiskAccess.effectiveState)));
    }

    QList<WindowInfo> windows = chrome->windows;
    QHash<quint32, QString> known;
    if (m_env.browserWindowRegistry)
        known = m_env.browserWindowRegistry->chromeWindowIDBySystemWindowID(chrome->id, windows);
    for (auto it = m_chromeTabs.chromeWindowIDBySystemWindowID.cbegin(); it != m_chromeTabs.chromeWindowIDBySystemWindowID.cend(); ++it)
        known.insert(it.key(), it.value());
    // Titles too generic to pair windows by: Accessibility's titles of the same windows instead.
    if (m_env.accessibilityService && ChromeWindowTitleRefreshPolicy::needsRefresh(windows, known)) {
        QSet<qint32> owners;
        for (const WindowInfo& window : std::as_const(windows))
            owners.insert(window.ownerPID);
        windows = ChromeWindowTitleRefreshPolicy::replacingGenericTitles(windows, m_env.accessibilityService->trustedWindowInventory(owners));
    }
    for (const WindowInfo& window : windows)
        read.frameByWindowID.insert(window.id, window.frame);
    QSet<QString> knownFaviconKeys;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.faviconData)
                knownFaviconKeys.insert(chromeFaviconKeyText(tab));
        }
    }

    const bool withFavicons = includeFavicons.value_or(false);
    CoalescedRefresh::runDetached(
        this,
        [service, permissions, fullDiskAccess, force, withFavicons, windows, known = std::move(known),
         knownFaviconKeys = std::move(knownFaviconKeys), started]() {
            ChromeTabReadResult result;
            result.automation = permissions->automationStatus(chromeBundleID);
            const bool allowed = result.automation == platform::PermissionStatus::Allowed;
            const QString fullDiskAccessState = fullDiskAccessWord(fullDiskAccess.effectiveState);
            if (force || !allowed) {
                QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_permission automation=%1 fda_effective=%2 read_allowed=%3")
                                               .arg(automationWord(result.automation), fullDiskAccessState)
                                               .arg(allowed ? 1 : 0));
            }
            if (!allowed)
                return result;
            if (fullDiskAccess.effectiveState != FullDiskAccessEffectiveState::effective) {
                QuaymarkDiagnostics::debug(QStringLiteral("chrome_refresh_skipped reason=fda_not_effective"));
                return result;
            }
            ChromeTabsSnapshot snapshot = service->snapshotWithLoading(windows, known, withFavicons);
            const qint64 durationMs = started.elapsed();
            if (force || snapshot.status != ChromeTabsSnapshotStatus::success || snapshot.matchedWindowCount != windows.size()) {
                QuaymarkDiagnostics::debug(QStringLiteral("chrome_snapshot_result status=%1 script_windows=%2 script_tabs=%3 "
                                                          "matched_windows=%4 matched_tabs=%5 system_windows=%6 duration_ms=%7")
                                               .arg(snapshotStatusWord(snapshot.status))
                                               .arg(snapshot.scriptWindowCount)
                                               .arg(snapshot.scriptTabCount)
                                               .arg(snapshot.matchedWindowCount)
                                               .arg(snapshot.matchedTabCount)
                                               .arg(windows.size())
                                               .arg(durationMs));
            }
            if (!withFavicons)
                result.askedIconFiles = fillMissingChromeFavicons(snapshot, knownFaviconKeys, service->faviconReader);
            result.snapshot = std::move(snapshot);
            return result;
        },
        [this, read = std::move(read)](ChromeTabReadResult result) { finishChromeTabRead(read, std::move(result)); },
        force ? int(QThread::NormalPriority) : int(QThread::LowPriority));
}

void AppState::finishChromeTabRead(const ChromeTabRead& read, ChromeTabReadResult result)
{
    // A newer read or a clear owns the state (and the running count) once the generation moved on.
    if (read.generation != m_tabActions.chromeTabsRefreshGeneration) {
        if (!m_tabActions.isRefreshingChromeTabs)
            m_tasks->chromeTabs.finish(read.run);
        return;
    }
    stopCountingChromeTabRead();
    if (!result.snapshot) {
        failChromeTabRead(read, result.automation != platform::PermissionStatus::Allowed);
        return;
    }
    publishChromeTabRead(read, *result.snapshot);
    noteSettledChromeTabRead(read, result);
}

void AppState::noteSettledChromeTabRead(const ChromeTabRead& read, const ChromeTabReadResult& result)
{
    m_chromeTabs.settledRead.reset();
    const ChromeTabsSnapshot& snapshot = *result.snapshot;
    // Only a whole answer, every window paired, no icon file asked and nothing left to change.
    if (!read.answerGeneration || result.askedIconFiles || !isBrowserProgramScanTokenCurrent(read.token)
        || snapshot.status != ChromeTabsSnapshotStatus::success || !snapshot.liveChromeWindowIDs
        || snapshot.matchedWindowCount != snapshot.scriptWindowCount || snapshot.matchedWindowCount != read.windowCount
        || snapshot.tabsByWindowID.isEmpty() || !m_chromeTabs.pendingClosedChromeTabIDs.isEmpty())
        return;
    m_chromeTabs.settledRead = AppStateChromeTabValues::SettledRead{
        *read.answerGeneration, read.token, read.fullDiskAccess, read.windows, m_tabs.chromeTabsByChromeWindowID,
        m_chromeTabs.chromeWindowIDBySystemWindowID, m_players.merge.allItems, m_players.merge.blockedAudibleItems};
}

bool AppState::isChromeTabReadSettled(const RunningAppInfo& chrome, const BrowserProgramAccessSnapshot& access,
                                      FullDiskAccessEffectiveState fullDiskAccess, std::optional<quint64> answerGeneration) const
{
    const auto& settled = m_chromeTabs.settledRead;
    if (!settled || !answerGeneration || *answerGeneration != settled->answerGeneration)
        return false;
    // A read under way, a change of access, windows, pairing, tabs or players: read again.
    return !m_tabActions.isRefreshingChromeTabs && !m_tasks->chromeTabs.isRunning()
           && settled->token == BrowserProgramScanToken{access.programID, access.processID, access.accessGeneration}
           && settled->fullDiskAccess == fullDiskAccess
           && (settled->windows.isSharedWith(chrome.windows) || settled->windows == chrome.windows)
           && settled->tabs.isSharedWith(m_tabs.chromeTabsByChromeWindowID)
           && (settled->pairing.isSharedWith(m_chromeTabs.chromeWindowIDBySystemWindowID)
               || settled->pairing == m_chromeTabs.chromeWindowIDBySystemWindowID)
           && ChromeTabAudioStateResolver::marksTheSameTabs(settled->nowPlaying, m_players.merge.allItems)
           && ChromeTabAudioStateResolver::marksTheSameTabs(settled->blockedAudible, m_players.merge.blockedAudibleItems)
           && m_chromeTabs.pendingClosedChromeTabIDs.isEmpty();
}

void AppState::failChromeTabRead(const ChromeTabRead& read, bool automationDenied)
{
    m_chromeTabs.settledRead.reset();
    if (!isBrowserProgramScanTokenCurrent(read.token))
        return;
    if (automationDenied)
        noteChromeTabScanResult(false);
    m_chromeTabs.pendingClosedChromeTabIDs.clear();
    refreshBrowserProgramAccess(m_apps.runningApps, false);
}

void AppState::publishChromeTabRead(const ChromeTabRead& read, const ChromeTabsSnapshot& snapshot)
{
    if (!isBrowserProgramScanTokenCurrent(read.token))
        return;
    noteChromeTabScanResult(true);
    // One empty answer never wipes a known tab list.
    if (snapshot.tabsByWindowID.isEmpty() && read.windowCount > 0 && !m_tabs.chromeTabsByChromeWindowID.isEmpty())
        return;
    const bool refreshesNowPlaying = shouldRefreshNowPlayingFromChromeTabs(m_tabs.chromeTabsByChromeWindowID, snapshot.tabsByWindowID);
    QList<NowPlayingInfo> items = m_players.merge.allItems;
    items.append(m_players.merge.blockedAudibleItems);
    QList<ChromeTabInfo> tabs;
    for (const ChromeWindowTabsInfo& window : snapshot.tabsByWindowID)
        tabs.append(window.tabs);
    const QHash<QString, ChromeTabAudioState> audio = ChromeTabAudioStateResolver::states(items, tabs);
    // Every window the browser reported was paired: the map now holds all of its tabs.
    const bool complete = snapshot.status == ChromeTabsSnapshotStatus::success && snapshot.liveChromeWindowIDs
                          && snapshot.matchedWindowCount == snapshot.scriptWindowCount;
    publishCompleteTabRead(complete ? QSet<QString>{app_state_chrome_refresh_detail::chromeBundleID} : QSet<QString>(), [&] {
        updateChromeTabs(snapshot.tabsByWindowID, read.frameByWindowID, audio, snapshot.loadingTabIDs,
                         snapshot.liveChromeWindowIDs);
    });
    if (refreshesNowPlaying)
        refreshNowPlaying();
}

void AppState::clearChromeTabState()
{
    ++m_tabActions.chromeTabsRefreshGeneration;
    stopCountingChromeTabRead();
    m_chromeTabs.pendingClosedChromeTabIDs.clear();
    m_chromeTabs.chromeWindowIDBySystemWindowID.clear();
    // Chrome quit or has no windows: none of its tabs is open.
    publishCompleteTabRead({app_state_chrome_refresh_detail::chromeBundleID}, [&] { setChromeTabsByChromeWindowID({}); });
    m_chromeTabs.chromeWindowFrameByChromeWindowID.clear();
    m_tabs.chromeLoadingTabIDs.clear();
    updateVisibleLoadingBrowserTabs();
    prunePendingBrowserFaviconRefreshes();
}

void AppState::refreshChromeTabsFromLookupIfNeeded()
{
    using namespace app_state_chrome_refresh_detail;
    if (!m_tabs.chromeTabsByChromeWindowID.isEmpty() || m_tabActions.isRefreshingChromeTabs)
        return;
    const RunningAppInfo* chrome = runningChrome(m_apps.runningApps);
    if (!chrome)
        return;
    const auto access = browserProgramAccessSnapshot(*chrome);
    if (!access || access->state != BrowserProgramAccessState::unlocked)
        return;
    const Duration now = m_env.scheduler->clock().monotonic();
    if (m_chromeTabs.lastChromeTabsLookupRefreshAt && now - *m_chromeTabs.lastChromeTabsLookupRefreshAt <= chromeTabsLookupRefreshInterval)
        return;
    m_chromeTabs.lastChromeTabsLookupRefreshAt = now;
    const QPointer<AppState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->refreshChromeTabs(self->m_apps.runningApps, true, false, false);
        },
        Qt::QueuedConnection);
}

std::optional<ChromeWindowTabsInfo> AppState::chromeTabs(const WindowInfo& window)
{
    using namespace app_state_chrome_refresh_detail;
    if (window.bundleIdentifier != chromeBundleID)
        return std::nullopt;
    const auto& stored = m_tabs.chromeTabsByChromeWindowID;

    {
        const QString windowTitle = ChromeWindowMatchingPolicy::cleanTitle(window.title);
        const ChromeWindowTabsInfo* matched = nullptr;
        int matches = 0;
        for (const ChromeWindowTabsInfo& candidate : stored) {
            const auto active = std::find_if(candidate.tabs.cbegin(), candidate.tabs.cend(),
                                             [](const ChromeTabInfo& tab) { return tab.isActive; });
            if (active == candidate.tabs.cend() || windowTitle.isEmpty())
                continue;
            if (AccessibilityWindowMatchingPolicy::titlesMatch(windowTitle, ChromeWindowMatchingPolicy::cleanTitle(active->title))) {
                matched = &candidate;
                ++matches;
            }
        }
        if (matches == 1)
            return *matched;
    }

    if (const auto mapped = m_chromeTabs.chromeWindowIDBySystemWindowID.constFind(window.id);
        mapped != m_chromeTabs.chromeWindowIDBySystemWindowID.constEnd()) {
        if (const auto found = stored.constFind(*mapped); found != stored.constEnd())
            return *found;
    }

    for (const ChromeWindowTabsInfo& candidate : stored) {
        if (candidate.systemWindowID == window.id)
            return candidate;
    }

    std::optional<QString> byFrame;
    int closeFrames = 0;
    for (auto it = m_chromeTabs.chromeWindowFrameByChromeWindowID.cbegin(); it != m_chromeTabs.chromeWindowFrameByChromeWindowID.cend();
         ++it) {
        if (framesAreClose(it.value(), window.frame, 4.0)) {
            byFrame = it.key();
            ++closeFrames;
        }
    }
    if (closeFrames == 1) {
        if (const auto found = stored.constFind(*byFrame); found != stored.constEnd())
            return *found;
    }

    refreshChromeTabsFromLookupIfNeeded();
    return std::nullopt;
}

void AppState::preserveChromeWindowMapping(const QList<RunningAppInfo>& apps)
{
    using namespace app_state_chrome_refresh_detail;
    const auto isChrome = [](const RunningAppInfo& app) { return app.bundleIdentifier == chromeBundleID; };
    if (m_tabs.chromeTabsByChromeWindowID.isEmpty() || std::none_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), isChrome))
        return;
    const auto chrome = std::find_if(apps.cbegin(), apps.cend(), isChrome);
    if (chrome == apps.cend())
        return;

    QHash<QString, ChromeWindowTabsInfo> tabs = m_tabs.chromeTabsByChromeWindowID;
    QHash<QString, QRectF> frames = m_chromeTabs.chromeWindowFrameByChromeWindowID;
    QHash<quint32, QString> mapping;
    for (const WindowInfo& window : chrome->windows) {
        const auto mapped = m_chromeTabs.chromeWindowIDBySystemWindowID.constFind(window.id);
        if (mapped == m_chromeTabs.chromeWindowIDBySystemWindowID.constEnd())
            continue;
        const auto entry = tabs.find(*mapped);
        if (entry == tabs.end())
            continue;
        entry->systemWindowID = window.id;
        mapping.insert(window.id, *mapped);
        frames.insert(*mapped, window.frame);
    }
    if (tabs == m_tabs.chromeTabsByChromeWindowID && mapping == m_chromeTabs.chromeWindowIDBySystemWindowID
        && frames == m_chromeTabs.chromeWindowFrameByChromeWindowID)
        return;
    setChromeTabsByChromeWindowID(std::move(tabs));
    m_chromeTabs.chromeWindowIDBySystemWindowID = std::move(mapping);
    m_chromeTabs.chromeWindowFrameByChromeWindowID = std::move(frames);
}

void AppState::restoreChromeWindowMappingIfNeeded(const RunningAppInfo& app, const QList<WindowInfo>& windows)
{
    using namespace app_state_chrome_refresh_detail;
    if (app.bundleIdentifier != chromeBundleID || !m_env.browserWindowRegistry)
        return;
    const QHash<quint32, QString> registered = m_env.browserWindowRegistry->chromeWindowIDBySystemWindowID(app.id, windows);
    for (const WindowInfo& window : windows) {
        if (const auto found = registered.constFind(window.id); found != registered.constEnd())
            m_chromeTabs.chromeWindowIDBySystemWindowID.insert(window.id, *found);
    }
}

bool AppState::shouldRefreshNowPlayingFromChromeTabs(const QHash<QString, ChromeWindowTabsInfo>& previousTabsByChromeWindowID,
                                                     const QHash<quint32, ChromeWindowTabsInfo>& nextTabsByWindowID) const
{
    using namespace app_state_chrome_refresh_detail;
    if (!m_panel.settings.showPlayer || !isPanelShown())
        return false;
    const QList<ChromeTabInfo> previous = flattenedChromeTabs(previousTabsByChromeWindowID);
    const QList<ChromeTabInfo> next = flattenedChromeTabs(nextTabsByWindowID);
    if (next.isEmpty())
        return false;
    if (previous.size() != next.size())
        return true;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const ChromeTabInfo& a = previous[i];
        const ChromeTabInfo& b = next[i];
        if (a.id != b.id || a.index != b.index || a.isActive != b.isActive || a.title != b.title || a.url != b.url)
            return true;
    }
    return false;
}

void AppState::syncChromePlayerStates()
{
    using namespace app_state_chrome_refresh_detail;
    if (!m_panel.settings.showPlayer || m_chromeTabs.isSyncingChromePlayerStates || m_players.pendingPlayerCommand)
        return;
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const std::shared_ptr<platform::Permissions> permissions = m_env.permissions;
    if (!service || !permissions)
        return;
    QHash<QString, QList<std::pair<QString, QString>>> targetsByBrowser;
    for (const NowPlayingInfo& item : std::as_const(m_players.merge.allItems)) {
        if (const auto* tab = std::get_if<MediaCommandTarget::ChromeTab>(&item.commandTarget.value))
            targetsByBrowser[tab->browserName].append({tab->windowID, tab->tabID});
    }
    if (targetsByBrowser.isEmpty())
        return;
    m_chromeTabs.isSyncingChromePlayerStates = true;
    const qint64 commandGeneration = m_players.nowPlayingCommandGeneration;
    CoalescedRefresh::runDetached(
        this,
        [service, permissions, targetsByBrowser = std::move(targetsByBrowser)]() {
            PlayerSeam::ChromePlayerStates states;
            for (auto it = targetsByBrowser.cbegin(); it != targetsByBrowser.cend(); ++it) {
                const QString& browserName = it.key();
                // The same prompt-free test as the commands: browsers that would ask are skipped.
                if (!ChromeTabPlayerControl::canScriptWithoutPrompt(*permissions, browserName))
                    continue;
                const auto read = service->mediaPlaybackStates(it.value(), browserName);
                for (auto state = read.cbegin(); state != read.cend(); ++state)
                    states.insert(browserName + QLatin1Char(':') + state.key(), state.value());
            }
            return states;
        },
        [this, commandGeneration](PlayerSeam::ChromePlayerStates states) {
            m_chromeTabs.isSyncingChromePlayerStates = false;
            // A read that finishes while a command is pending could undo its optimistic state.
            if (commandGeneration == m_players.nowPlayingCommandGeneration && !m_players.pendingPlayerCommand)
                applyChromePlayerStates(states);
        },
        int(QThread::LowPriority));
}

} // namespace quaymark
