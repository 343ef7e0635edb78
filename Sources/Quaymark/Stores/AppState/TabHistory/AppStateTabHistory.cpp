#include "Stores/AppState/AppState.hpp"

namespace quaymark {

AppState& AppStateTabHistory::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateTabHistory::appState() const
{
    return static_cast<const AppState&>(*this);
}

namespace app_state_tab_history_detail {

std::optional<QString> tabHistoryBundleOf(const GenericWindowTabsInfo& window)
{
    if (!window.tabs.isEmpty())
        return window.tabs.first().bundleIdentifier;
    if (window.singleTab)
        return window.singleTab->bundleIdentifier;
    return std::nullopt;
}

} // namespace app_state_tab_history_detail

void AppStateTabHistory::publishCompleteTabRead(const QSet<QString>& bundles, const std::function<void()>& publish)
{
    AppState& state = appState();
    const QSet<QString> outer = std::exchange(state.m_completeTabReadBundles, bundles);
    const bool outerNoted = std::exchange(state.m_completeTabReadNoted, false);
    publish();
    // A read that finds the map as a local edit left it (a tab the close action took out at once)
    // still confirms that edit to the closed-tab store, which only compares complete reads.
    if (!bundles.isEmpty() && !state.m_completeTabReadNoted && state.m_env.seams.tabHistory)
        state.m_env.seams.tabHistory->noteClosedTabTrackingTabs(closedTabTrackingTabs(), bundles, state.now());
    state.m_completeTabReadBundles = outer;
    state.m_completeTabReadNoted = outerNoted;
}

QSet<QString> AppStateTabHistory::completeGenericTabBundles(const QHash<quint32, GenericWindowTabsInfo>& merged,
                                                  const QSet<quint32>& freshWindowIDs,
                                                  const QSet<quint32>& currentWindowIDs) const
{
    using namespace app_state_tab_history_detail;
    QSet<QString> seen;
    QSet<QString> partial;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const auto bundle = tabHistoryBundleOf(it.value());
        if (!bundle)
            continue;
        seen.insert(*bundle);
        if (!freshWindowIDs.contains(it.key()))
            partial.insert(*bundle);
    }
    for (auto it = m_tabs.genericTabsByWindowID.cbegin(); it != m_tabs.genericTabsByWindowID.cend(); ++it) {
        const auto bundle = tabHistoryBundleOf(it.value());
        if (!bundle)
            continue;
        seen.insert(*bundle);
        // Gone although its window is still listed: dropped after missed reads, not closed.
        if (!merged.contains(it.key()) && currentWindowIDs.contains(it.key()))
            partial.insert(*bundle);
    }
    return seen - partial;
}

QSet<QString> AppStateTabHistory::quitGenericTabBundles(const QSet<quint32>& keeping) const
{
    using namespace app_state_tab_history_detail;
    QSet<qint32> running;
    // Every process of an application runs, not only the one that represents it.
    for (const RunningAppInfo& app : m_apps.runningApps) {
        running.insert(app.pid);
        for (const WindowInfo& window : app.windows)
            running.insert(window.ownerPID);
    }
    QSet<QString> gone;
    QSet<QString> staying;
    for (auto it = m_tabs.genericTabsByWindowID.cbegin(); it != m_tabs.genericTabsByWindowID.cend(); ++it) {
        const auto bundle = tabHistoryBundleOf(it.value());
        if (!bundle)
            continue;
        // A window whose process still runs went for another reason (its access was locked).
        const bool stays = keeping.contains(it.key()) || running.contains(it.value().ownerPID);
        (stays ? staying : gone).insert(*bundle);
    }
    return gone - staying;
}

} // namespace quaymark
