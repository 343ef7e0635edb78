#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"
#include "Stores/Browsers/Chromium/ChromeTabCachedStatePolicy.hpp"

#include <algorithm>

namespace quaymark {

namespace app_state_chrome_map_detail {

// The first Chrome entry of the running list, running or not.
const RunningAppInfo* listedChrome(const QList<RunningAppInfo>& apps)
{
    for (const RunningAppInfo& app : apps) {
        if (app.bundleIdentifier == QLatin1String("com.google.Chrome"))
            return &app;
    }
    return nullptr;
}

} // namespace app_state_chrome_map_detail

void AppState::updateChromeTabs(const QHash<quint32, ChromeWindowTabsInfo>& tabsByWindowID,
                                const QHash<quint32, QRectF>& windowFrameByID,
                                const QHash<QString, ChromeTabAudioState>& audioStatesByTabID,
                                const QSet<QString>& loadingTabIDs, const std::optional<QSet<QString>>& liveChromeWindowIDs)
{
    const QHash<quint32, ChromeWindowTabsInfo> visible = chromeTabsWithoutPendingClosedTabs(tabsByWindowID);
    const RunningAppInfo* chrome = app_state_chrome_map_detail::listedChrome(m_apps.runningApps);
    QHash<quint32, const WindowInfo*> chromeWindows;
    if (chrome) {
        for (const WindowInfo& window : chrome->windows)
            chromeWindows.insert(window.id, &window);
    }

    QHash<QString, ChromeWindowTabsInfo> tabs = m_tabs.chromeTabsByChromeWindowID;
    QHash<quint32, QString> mapping = m_chromeTabs.chromeWindowIDBySystemWindowID;
    QHash<QString, QRectF> frames = m_chromeTabs.chromeWindowFrameByChromeWindowID;
    QHash<BrowserWindowKey, QString> registryRecord;

    // Windows the browser no longer reports go; without the list, unseen windows stay as stored.
    if (liveChromeWindowIDs) {
        tabs.removeIf([&](const auto& entry) { return !liveChromeWindowIDs->contains(entry.key()); });
        mapping.removeIf([&](const auto& entry) { return !liveChromeWindowIDs->contains(entry.value()); });
        frames.removeIf([&](const auto& entry) { return !liveChromeWindowIDs->contains(entry.key()); });
    }

    for (auto it = visible.cbegin(); it != visible.cend(); ++it) {
        const quint32 windowNumber = it.key();
        ChromeWindowTabsInfo window = it.value();
        std::optional<ChromeWindowTabsInfo> stored;
        if (const auto found = m_tabs.chromeTabsByChromeWindowID.constFind(window.chromeWindowID);
            found != m_tabs.chromeTabsByChromeWindowID.constEnd())
            stored = *found;
        window.tabs = ChromeTabCachedStatePolicy::chromeTabsPreservingCachedState(window.tabs, stored, audioStatesByTabID);
        window.systemWindowID = windowNumber;
        mapping.insert(windowNumber, window.chromeWindowID);
        if (const auto frame = windowFrameByID.constFind(windowNumber); frame != windowFrameByID.constEnd())
            frames.insert(window.chromeWindowID, *frame);
        else
            frames.remove(window.chromeWindowID);
        if (const WindowInfo* system = chromeWindows.value(windowNumber))
            registryRecord.insert(BrowserWindowKey{system->ownerPID, windowNumber}, window.chromeWindowID);
        tabs.insert(window.chromeWindowID, std::move(window));
    }

    if (chrome && m_env.browserWindowRegistry)
        m_env.browserWindowRegistry->recordChromeWindowIDs(registryRecord, chrome->id);

    // The favicon runtime compares the observations of the stored and the new map (with the
    // loading ids still the stored ones).
    if (!(tabs == m_tabs.chromeTabsByChromeWindowID) || loadingTabIDs != m_tabs.chromeLoadingTabIDs)
        noteChromeTabMapWillChange(tabs, loadingTabIDs);
    m_tabs.chromeLoadingTabIDs = loadingTabIDs;
    updateVisibleLoadingBrowserTabs();

    if (tabs == m_tabs.chromeTabsByChromeWindowID && mapping == m_chromeTabs.chromeWindowIDBySystemWindowID
        && frames == m_chromeTabs.chromeWindowFrameByChromeWindowID) {
        prunePendingBrowserFaviconRefreshes();
        return;
    }
    setChromeTabsByChromeWindowID(std::move(tabs));
    m_chromeTabs.chromeWindowIDBySystemWindowID = std::move(mapping);
    m_chromeTabs.chromeWindowFrameByChromeWindowID = std::move(frames);
    prunePendingBrowserFaviconRefreshes();
    scheduleBrowserTabFaviconSync();
}

QHash<quint32, ChromeWindowTabsInfo> AppState::chromeTabsWithoutPendingClosedTabs(QHash<quint32, ChromeWindowTabsInfo> tabs)
{
    QSet<QString>& pending = m_chromeTabs.pendingClosedChromeTabIDs;
    if (pending.isEmpty())
        return tabs;
    QSet<QString> listed;
    for (const ChromeWindowTabsInfo& window : std::as_const(tabs)) {
        for (const ChromeTabInfo& tab : window.tabs)
            listed.insert(tab.id);
    }
    // A closed tab the read no longer lists is confirmed gone.
    pending.intersect(listed);
    if (pending.isEmpty())
        return tabs;
    for (ChromeWindowTabsInfo& window : tabs)
        window.tabs.removeIf([&](const ChromeTabInfo& tab) { return pending.contains(tab.id); });
    return tabs;
}

void AppState::notePendingClosedChromeTabs(const QSet<QString>& tabIDs)
{
    m_chromeTabs.pendingClosedChromeTabIDs.unite(tabIDs);
}

void AppState::forgetPendingClosedChromeTabs(const QSet<QString>& tabIDs)
{
    m_chromeTabs.pendingClosedChromeTabIDs.subtract(tabIDs);
}

void AppState::insertChromeTab(const ChromeTabInsertionResult& insertion, const QString& title, const QString& url,
                               const std::optional<QByteArray>& faviconData)
{
    const auto stored = m_tabs.chromeTabsByChromeWindowID.constFind(insertion.chromeWindowID);
    if (stored == m_tabs.chromeTabsByChromeWindowID.constEnd()) {
        refreshChromeTabs(m_apps.runningApps, true, false, false);
        return;
    }
    ChromeWindowTabsInfo window = *stored;
    const QString newID = insertion.chromeWindowID + QLatin1Char(':') + insertion.chromeTabID;
    QList<ChromeTabInfo> tabs = window.tabs;
    tabs.removeIf([&](const ChromeTabInfo& tab) { return tab.id == newID; });
    const qsizetype position = std::clamp<qsizetype>(qsizetype(insertion.index) - 1, 0, tabs.size());

    ChromeTabInfo created;
    created.id = newID;
    created.chromeWindowID = insertion.chromeWindowID;
    created.chromeTabID = insertion.chromeTabID;
    created.index = int(position) + 1;
    created.title = title;
    created.url = url;
    created.isIncognito = !window.tabs.isEmpty() && window.tabs.first().isIncognito;
    created.faviconData = faviconData;
    created.isActive = true;
    tabs.insert(position, std::move(created));

    QList<NowPlayingInfo> items = m_players.merge.allItems;
    items.append(m_players.merge.blockedAudibleItems);
    const QHash<QString, ChromeTabAudioState> audio = ChromeTabAudioStateResolver::states(items, tabs);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        ChromeTabInfo& tab = tabs[i];
        tab.index = int(i) + 1;
        tab.audioState = audio.contains(tab.id) ? std::optional(ChromeTabAudioState::audible) : std::nullopt;
        tab.isActive = tab.id == newID;
    }
    window.tabs = std::move(tabs);
    window.activeTabIndex = int(position) + 1;
    const quint32 systemWindowID = window.systemWindowID;
    const QString chromeWindowID = window.chromeWindowID;
    QHash<QString, ChromeWindowTabsInfo> map = m_tabs.chromeTabsByChromeWindowID;
    map.insert(chromeWindowID, std::move(window));
    setChromeTabsByChromeWindowID(std::move(map));

    m_chromeTabs.chromeWindowIDBySystemWindowID.insert(systemWindowID, chromeWindowID);
    updateChromeWindowFrame(systemWindowID, chromeWindowID);
    scheduleBrowserTabFaviconSync();
}

void AppState::applyChromeTabAudioStates(const QHash<QString, ChromeTabAudioState>& states)
{
    QHash<QString, ChromeWindowTabsInfo> map = m_tabs.chromeTabsByChromeWindowID;
    bool rewritten = false;
    for (ChromeWindowTabsInfo& window : map) {
        bool changed = false;
        for (ChromeTabInfo& tab : window.tabs) {
            const std::optional<ChromeTabAudioState> state =
                states.contains(tab.id) ? std::optional(ChromeTabAudioState::audible) : std::nullopt;
            if (tab.audioState != state) {
                tab.audioState = state;
                changed = true;
            }
        }
        rewritten = rewritten || changed;
    }
    if (rewritten)
        setChromeTabsByChromeWindowID(std::move(map));
}

void AppState::updateChromeWindowFrame(quint32 systemWindowID, const QString& chromeWindowID)
{
    const RunningAppInfo* chrome = app_state_chrome_map_detail::listedChrome(m_apps.runningApps);
    if (!chrome)
        return;
    const auto window = std::find_if(chrome->windows.cbegin(), chrome->windows.cend(),
                                     [&](const WindowInfo& candidate) { return candidate.id == systemWindowID; });
    if (window != chrome->windows.cend())
        m_chromeTabs.chromeWindowFrameByChromeWindowID.insert(chromeWindowID, window->frame);
}

void AppState::finishEmptyChromeWindowCheck(std::optional<int> windowCount)
{
    m_chromeTabs.isVerifyingEmptyChromeWindows = false;
    // A failed count, or one with windows, clears nothing.
    if (windowCount != 0 || isBrowserTabMoveInProgress())
        return;
    QuaymarkDiagnostics::debug(QStringLiteral("chrome_tabs_cleared reason=no_chrome_windows"));
    clearChromeTabState();
}

} // namespace quaymark
