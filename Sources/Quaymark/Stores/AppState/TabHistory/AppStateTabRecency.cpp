#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Stores/TabHistory/BrowserTabRecentKeys.hpp"

namespace quaymark {

namespace app_state_tab_recency_detail {

// A window's tabs: its list when it has one, else its single tab.
QList<GenericTabInfo> recencyTabsOf(const GenericWindowTabsInfo& window)
{
    if (!window.tabs.isEmpty())
        return window.tabs;
    if (window.singleTab)
        return {*window.singleTab};
    return {};
}

std::optional<GenericTabInfo> representativeTab(const GenericWindowTabsInfo& window)
{
    if (!window.tabs.isEmpty())
        return window.tabs.first();
    return window.singleTab;
}

std::optional<QString> chromeRecentKey(const ChromeTabInfo& tab)
{
    return BrowserTabRecentKeys::key(std::optional(BrowserTabRecentKeys::chromeBundleIdentifier), std::optional(tab.url),
                                     tab.isIncognito);
}

} // namespace app_state_tab_recency_detail

QList<BrowserOpenTab> AppStateTabHistory::closedTabTrackingTabs() const
{
    using namespace app_state_tab_recency_detail;
    QList<BrowserOpenTab> open;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.isIncognito || tab.url.isEmpty())
                continue;
            open.append({BrowserTabRecentKeys::chromeBundleIdentifier, tab.url, tab.title, tab.faviconData});
        }
    }
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        if (window.isPrivate)
            continue;
        for (const GenericTabInfo& tab : recencyTabsOf(window)) {
            if (tab.isPrivate || !tab.bundleIdentifier)
                continue;
            // Without the state a browser adds to a tab's name (" - Memory usage - 22.8 MB"). A
            // tab this read found no address for is still open: it keeps its place in the count.
            open.append({*tab.bundleIdentifier, tab.url.value_or(QString()), GenericTabDisplayTitle::cleaned(tab.title), tab.iconData});
        }
    }
    return open;
}

std::optional<quint32> AppStateTabHistory::frontmostWindowNumber() const
{
    if (!m_env.workspace || !m_env.windowServer)
        return std::nullopt;
    const auto front = m_env.workspace->frontmostApplication();
    if (!front)
        return std::nullopt;
    const auto list = m_env.windowServer->windowList(platform::WindowListOption::OnScreenOnly
                                                     | platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return std::nullopt;
    for (const platform::WindowServerWindow& window : *list) {
        if (window.ownerPid == front->pid && window.layer == 0)
            return window.number;
    }
    return std::nullopt;
}

QSet<QString> AppStateTabHistory::focusedTabRecentKeys() const
{
    using namespace app_state_tab_recency_detail;
    const std::optional<QString>& active = m_apps.activeBundleIdentifier;
    if (!active)
        return {};
    const std::optional<quint32> front = frontmostWindowNumber();
    QSet<QString> keys;

    if (*active == BrowserTabRecentKeys::chromeBundleIdentifier) {
        QList<const ChromeWindowTabsInfo*> chosen;
        for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
            if (front && window.systemWindowID == *front)
                chosen.append(&window);
        }
        if (chosen.isEmpty()) {
            for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID))
                chosen.append(&window);
        }
        for (const ChromeWindowTabsInfo* window : std::as_const(chosen)) {
            for (const ChromeTabInfo& tab : window->tabs) {
                if (!tab.isActive)
                    continue;
                if (const auto key = chromeRecentKey(tab))
                    keys.insert(*key);
                break;
            }
        }
        return keys;
    }

    QList<const GenericWindowTabsInfo*> candidates;
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        const auto representative = representativeTab(window);
        if (representative && representative->bundleIdentifier == *active)
            candidates.append(&window);
    }
    QList<const GenericWindowTabsInfo*> chosen;
    for (const GenericWindowTabsInfo* window : std::as_const(candidates)) {
        if (front && window->id == *front)
            chosen.append(window);
    }
    if (chosen.isEmpty())
        chosen = candidates;
    for (const GenericWindowTabsInfo* window : std::as_const(chosen)) {
        std::optional<GenericTabInfo> focused;
        for (const GenericTabInfo& tab : window->tabs) {
            if (tab.isSelected) {
                focused = tab;
                break;
            }
        }
        if (!focused)
            focused = window->singleTab;
        if (!focused)
            continue;
        if (const auto key = BrowserTabRecentKeys::key(focused->bundleIdentifier, focused->url, window->isPrivate || focused->isPrivate))
            keys.insert(*key);
    }
    return keys;
}

std::optional<QString> AppStateTabHistory::recentKey(const QString& tabID) const
{
    using namespace app_state_tab_recency_detail;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.id == tabID)
                return chromeRecentKey(tab);
        }
    }
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        QList<GenericTabInfo> tabs = window.tabs;
        if (window.singleTab)
            tabs.append(*window.singleTab);
        for (const GenericTabInfo& tab : std::as_const(tabs)) {
            // The first tab of this id answers, with or without a key.
            if (tab.id == tabID)
                return BrowserTabRecentKeys::key(tab.bundleIdentifier, tab.url, window.isPrivate || tab.isPrivate);
        }
    }
    return std::nullopt;
}

} // namespace quaymark
