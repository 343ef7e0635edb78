#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/BrowserTabShortcutPolicies.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"

#include <algorithm>
#include <numeric>

namespace quaymark {

namespace app_state_tab_shortcuts_detail {

constexpr auto chromeBundleIdentifier = "com.google.Chrome";

template <typename Tab>
QSet<QString> tabIDs(const QList<Tab>& tabs)
{
    QSet<QString> ids;
    for (const auto& tab : tabs)
        ids.insert(tab.id);
    return ids;
}

// A window's tabs, its single tab last, in strip order.
QList<GenericTabInfo> orderedWindowTabs(const GenericWindowTabsInfo& window)
{
    QList<GenericTabInfo> tabs = window.tabs;
    if (window.singleTab)
        tabs.append(*window.singleTab);
    // Sorted through their positions: moving the tabs themselves trips a false uninitialised-value
    // warning of GCC 12 in optimised builds.
    QList<qsizetype> order(tabs.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&tabs](qsizetype a, qsizetype b) { return tabs[a].index < tabs[b].index; });
    QList<GenericTabInfo> sorted;
    sorted.reserve(tabs.size());
    for (const qsizetype i : order)
        sorted.append(tabs[i]);
    return sorted;
}

} // namespace app_state_tab_shortcuts_detail

using namespace app_state_tab_shortcuts_detail;

quint64 AppState::selectBrowserTabShortcutTarget(BrowserTabShortcutTarget target)
{
    auto& values = m_tabActions;
    values.browserTabShortcutRepeatCoordinator.removeAll();
    const quint64 generation = values.browserTabShortcutSelectionState.select(std::move(target));
    // The panel takes its tab keys (when it does not hold them yet).
    Q_EMIT browserTabShortcutTargetChanged(true);
    values.browserTabInteractionGenerationGate->advance(generation);
    return generation;
}

std::optional<quint64> AppState::replaceBrowserTabShortcutTarget(BrowserTabShortcutTarget target, quint64 generation)
{
    // The tab keys, the queued repeats and the batch selection stay as they are.
    const auto next = m_tabActions.browserTabShortcutSelectionState.replace(std::move(target), generation);
    if (next)
        m_tabActions.browserTabInteractionGenerationGate->advance(*next);
    return next;
}

quint64 AppState::clearBrowserTabShortcutTargetNow()
{
    auto& values = m_tabActions;
    // The panel gives its tab keys back first.
    Q_EMIT browserTabShortcutTargetChanged(false);
    values.browserTabShortcutRepeatCoordinator.removeAll();
    values.browserTabShortcutBatchSelection.reset();
    const quint64 generation = values.browserTabShortcutSelectionState.clear();
    invalidateBrowserTabShortcutInteractions(generation);
    return generation;
}

bool AppState::clearBrowserTabShortcutTarget(quint64 ifCurrentGeneration)
{
    auto& values = m_tabActions;
    const auto generation = values.browserTabShortcutSelectionState.clearIfCurrent(ifCurrentGeneration);
    if (!generation)
        return false;
    Q_EMIT browserTabShortcutTargetChanged(false);
    values.browserTabShortcutRepeatCoordinator.removeAll();
    values.browserTabShortcutBatchSelection.reset();
    invalidateBrowserTabShortcutInteractions(*generation);
    return true;
}

void AppState::invalidateBrowserTabShortcutInteractions(quint64 generation)
{
    m_tabActions.browserTabInteractionGenerationGate->advance(generation);
    // Only records the generation on the executor's thread; nothing to wait for.
    (void)m_tabActions.browserTabInteractionExecutor->invalidate(generation);
}

void AppState::updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& genericTabs, const GenericTabInfo& focusedTab)
{
    QList<GenericTabInfo> kept;
    for (const auto& tab : genericTabs) {
        if (tab.ownerPID == focusedTab.ownerPID && tab.windowID == focusedTab.windowID)
            kept.append(tab);
    }
    const auto identity = m_env.workspace && !kept.isEmpty()
                              ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, focusedTab.ownerPID,
                                                                                 focusedTab.bundleIdentifier)
                              : std::nullopt;
    if (!identity) {
        clearBrowserTabShortcutTargetNow();
        return;
    }
    const auto focused = std::find_if(kept.cbegin(), kept.cend(), [&](const auto& tab) { return tab.id == focusedTab.id; });
    const GenericTabInfo target = focused != kept.cend() ? *focused : kept.last();
    m_tabActions.browserTabShortcutBatchSelection = BrowserTabShortcutBatchSelection::generic(kept);
    selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::generic(target, *identity));
}

void AppState::updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& chromeTabs, const ChromeTabInfo& focusedTab)
{
    QList<ChromeTabInfo> kept;
    for (const auto& tab : chromeTabs) {
        if (tab.chromeWindowID == focusedTab.chromeWindowID)
            kept.append(tab);
    }
    std::optional<BrowserTabShortcutProcessIdentity> identity;
    if (!kept.isEmpty() && m_env.workspace) {
        const QString bundle = QString::fromLatin1(chromeBundleIdentifier);
        const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& a) {
            return a.isRunning && a.bundleIdentifier == bundle;
        });
        if (app != m_apps.runningApps.cend())
            identity = BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, app->pid, bundle);
    }
    if (!identity) {
        clearBrowserTabShortcutTargetNow();
        return;
    }
    const auto focused = std::find_if(kept.cbegin(), kept.cend(), [&](const auto& tab) { return tab.id == focusedTab.id; });
    const ChromeTabInfo target = focused != kept.cend() ? *focused : kept.last();
    m_tabActions.browserTabShortcutBatchSelection = BrowserTabShortcutBatchSelection::chrome(kept);
    selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::chrome(target, *identity));
}

bool AppState::isCurrentBrowserTabShortcutTarget(const BrowserTabShortcutTarget& target) const
{
    const auto& process = target.process();
    if (!m_env.workspace || !BrowserTabShortcutProcessIdentityReader::isCurrent(*m_env.workspace, process))
        return false;
    const auto listed = [&](const QString& bundle) {
        return std::any_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& app) {
            return app.isRunning && app.pid == process.ownerPID && app.bundleIdentifier == bundle;
        });
    };
    if (const auto* generic = target.asGeneric()) {
        // A tab read without its browser's identifier goes by the process's.
        if (!listed(generic->tab.bundleIdentifier.value_or(process.bundleIdentifier)))
            return false;
        const auto window = m_tabs.genericTabsByWindowID.constFind(generic->tab.windowID);
        return window != m_tabs.genericTabsByWindowID.constEnd()
            && BrowserTabShortcutTargetLivenessPolicy::contains(generic->tab, *window);
    }
    return listed(QString::fromLatin1(chromeBundleIdentifier)) && isCurrentChromeTab(target.asChrome()->tab);
}

std::optional<BrowserTabShortcutTarget>
AppState::browserTabShortcutContinuationTarget(const BrowserTabShortcutBatchSelection& batch,
                                              const BrowserTabShortcutTarget& target) const
{
    const auto idOf = [](const auto& tab) { return tab.id; };
    // The tabs around the closing ones as the panel lists them now, in the window of the batch's
    // first tab; the result keeps the target's process.
    if (const auto* generic = target.asGeneric()) {
        const auto* tabs = std::get_if<BrowserTabShortcutBatchSelection::Generic>(&batch.tabs);
        if (!tabs || tabs->isEmpty())
            return std::nullopt;
        const auto window = m_tabs.genericTabsByWindowID.constFind(tabs->first().windowID);
        if (window == m_tabs.genericTabsByWindowID.constEnd())
            return std::nullopt;
        const auto next = BrowserTabShortcutBatchContinuationPolicy::successor(orderedWindowTabs(*window), tabIDs(*tabs), idOf);
        return next ? std::optional(BrowserTabShortcutTarget::generic(*next, generic->process)) : std::nullopt;
    }
    const auto* tabs = std::get_if<BrowserTabShortcutBatchSelection::Chrome>(&batch.tabs);
    if (!tabs || tabs->isEmpty())
        return std::nullopt;
    const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(tabs->first().chromeWindowID);
    if (window == m_tabs.chromeTabsByChromeWindowID.constEnd())
        return std::nullopt;
    const auto next = BrowserTabShortcutBatchContinuationPolicy::successor(window->tabs, tabIDs(*tabs), idOf);
    return next ? std::optional(BrowserTabShortcutTarget::chrome(*next, target.asChrome()->process)) : std::nullopt;
}

bool AppState::hasBrowserTabShortcutSelection() const
{
    return m_tabActions.browserTabShortcutSelectionState.selection.has_value();
}

int AppState::genericTabCount(const GenericTabInfo& tab) const
{
    const auto window = m_tabs.genericTabsByWindowID.constFind(tab.windowID);
    if (window == m_tabs.genericTabsByWindowID.constEnd() || window->ownerPID != tab.ownerPID)
        return 1;
    return int(window->tabs.size()) + (window->singleTab ? 1 : 0);
}

} // namespace quaymark
