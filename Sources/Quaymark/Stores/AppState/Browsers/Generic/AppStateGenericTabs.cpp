#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include "Stores/Browsers/Generic/AccessibilityTreelessWindows.hpp"
#include "Stores/Browsers/Generic/GenericTabIconRetentionPolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabURLRetentionPolicy.hpp"

#include <algorithm>
#include <iterator>

namespace quaymark {

namespace {

// Tells the log, once for each browser process, that its windows show no tree and what brings it.
void logTreelessBrowsers(const QList<RunningAppInfo>& apps, const QSet<quint32>& observed)
{
    AccessibilityTreelessWindows& treeless = AccessibilityTreelessWindows::shared();
    for (const RunningAppInfo& app : apps) {
        const bool any = std::any_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) {
            return observed.contains(window.id) && treeless.isTreeless(window.id);
        });
        if (!any || !treeless.takeUntold(app.pid))
            continue;
        const QString who = (app.bundleIdentifier.value_or(QString()) + QLatin1Char(' ') + app.name).toLower();
        const bool firefoxKin = std::any_of(std::begin(treelessFirefoxKin), std::end(treelessFirefoxKin),
                                            [&](const char* kin) { return who.contains(QLatin1String(kin)); });
        QuaymarkDiagnostics::info(
            QStringLiteral("browser_tabs_unreadable app=\"%1\" pid=%2 reason=%3")
                .arg(app.name)
                .arg(app.pid)
                .arg(firefoxKin ? QStringLiteral("started before Accessibility was on; start it again")
                                : QStringLiteral("started without --force-renderer-accessibility")));
    }
}

} // namespace

std::optional<GenericWindowTabsInfo> AppState::genericTabs(const WindowInfo& window) const
{
    const auto found = m_tabs.genericTabsByWindowID.constFind(window.id);
    if (found == m_tabs.genericTabsByWindowID.constEnd())
        return std::nullopt;
    return *found;
}

QHash<quint32, GenericWindowTabsInfo>
AppState::genericTabsWithoutPendingClosedTabs(QHash<quint32, GenericWindowTabsInfo> tabs) const
{
    const QSet<QString>& pending = m_genericTabs.pendingClosedGenericTabIDs;
    if (pending.isEmpty())
        return tabs;
    for (GenericWindowTabsInfo& window : tabs) {
        // Windows that hold none of the pending tabs are left shared, not rebuilt.
        const bool singleClosed = window.singleTab && pending.contains(window.singleTab->lastingID());
        const bool anyClosed =
            singleClosed || std::any_of(window.tabs.cbegin(), window.tabs.cend(), [&](const GenericTabInfo& tab) {
                return pending.contains(tab.lastingID());
            });
        if (!anyClosed)
            continue;
        window.tabs.removeIf([&](const GenericTabInfo& tab) { return pending.contains(tab.lastingID()); });
        if (singleClosed)
            window.singleTab.reset();
    }
    return tabs;
}

void AppState::notePendingClosedGenericTabs(const QSet<QString>& tabIDs)
{
    m_genericTabs.pendingClosedGenericTabIDs |= tabIDs;
}

void AppState::updateGenericTabs(const AccessibilityTabsSnapshot& snapshot, const QSet<quint32>& currentWindowIDs,
                                 bool preserveUnobservedWindows, const std::optional<QSet<QString>>& diaLoadingTabIDs)
{
    const bool succeeded = snapshot.isAccessibilityTrusted;
    QHash<quint32, int>& misses = m_genericTabs.accessibilityTabMissCountByWindowID;
    QHash<quint32, GenericWindowTabsInfo> merged = m_tabs.genericTabsByWindowID;
    if (succeeded && !preserveUnobservedWindows) {
        merged.removeIf([&](const auto& entry) { return !currentWindowIDs.contains(entry.key()); });
        misses.removeIf([&](const auto& entry) { return !currentWindowIDs.contains(entry.key()); });
    }

    QSet<quint32> freshWindowIDs;
    if (succeeded) {
        const QHash<quint32, GenericWindowTabsInfo> read = genericTabsWithoutPendingClosedTabs(snapshot.tabsByWindowID);
        for (const quint32 windowID : snapshot.observedWindowIDs) {
            const auto fresh = read.constFind(windowID);
            const auto held = merged.find(windowID);
            if (fresh != read.constEnd()) {
                misses.insert(windowID, 0);
                freshWindowIDs.insert(windowID);
                if (held == merged.end()) {
                    merged.insert(windowID, *fresh);
                } else if (!(*held == *fresh)) {
                    // Addresses first: a kept address takes part in the icons' address comparison.
                    const std::optional<GenericWindowTabsInfo> prior = *held;
                    *held = GenericTabIconRetentionPolicy::retainingKnownIcons(
                        GenericTabURLRetentionPolicy::retainingKnownURLs(*fresh, prior), prior);
                }
                continue;
            }
            if (held == merged.end())
                continue;
            // Found without any tab (a dialog over it) while its browser answered: its last tabs
            // stay, drawn as usual, and no miss is counted; a read with tabs or the window's going
            // ends that.
            if (snapshot.tablessWindowIDs.contains(windowID)) {
                if (!held->isBehindDialog || held->isStale) {
                    held->isBehindDialog = true;
                    held->isStale = false;
                }
                continue;
            }
            const int count = misses.value(windowID, 0) + 1;
            if (count >= accessibilityTabRemovalMissCount) {
                merged.erase(held);
                misses.remove(windowID);
            } else {
                misses.insert(windowID, count);
            }
        }
        // A browser that did not answer keeps its last tabs, marked stale; no miss is counted.
        for (const quint32 windowID : snapshot.unansweredWindowIDs) {
            const auto held = merged.find(windowID);
            if (held != merged.end() && (!held->isStale || held->isBehindDialog)) {
                held->isStale = true;
                held->isBehindDialog = false;
            }
        }
    }

    // A tab move shown before the browser showed it stays shown until a scan does.
    merged = reconcilePendingGenericTabMovePresentation(std::move(merged));

    // The favicon runtime compares the observations of the stored and the new map, with the
    // loading marks still the stored ones.
    const bool changed = !(merged == m_tabs.genericTabsByWindowID);
    if (changed || (diaLoadingTabIDs && *diaLoadingTabIDs != m_tabs.diaLoadingTabIDs))
        noteGenericTabMapWillChange(merged, diaLoadingTabIDs.value_or(m_tabs.diaLoadingTabIDs));

    // The loading marks follow every merge; a read that did not succeed keeps them as they were.
    if (diaLoadingTabIDs)
        m_tabs.diaLoadingTabIDs = *diaLoadingTabIDs;
    updateVisibleLoadingBrowserTabs();

    // Compares before it publishes; an equal map only prunes the pending favicon refreshes.
    const QSet<QString> complete =
        succeeded ? completeGenericTabBundles(merged, freshWindowIDs, currentWindowIDs) : QSet<QString>();
    // Windows read again and again with no tree under them: their rows tell how to make the
    // browser build it. A window with any tree (tabs or not) is not one of them.
    const bool treelessChanged = succeeded
                                 && AccessibilityTreelessWindows::shared().noteRead(
                                     snapshot.observedWindowIDs, snapshot.observedWindowIDs - snapshot.childlessWindowIDs);
    if (treelessChanged)
        logTreelessBrowsers(m_apps.runningApps, snapshot.observedWindowIDs);
    publishCompleteTabRead(complete, [&] { setGenericTabsByWindowID(std::move(merged)); });
    if (changed) {
        scheduleBrowserTabFaviconSync();
    } else if (treelessChanged) {
        ++m_tabs.browserTabSnapshotRevision;
        Q_EMIT browserTabSnapshotRevisionChanged();
    }
}

void AppState::pruneGenericTabs(const QSet<quint32>& keeping)
{
    m_genericTabs.accessibilityTabMissCountByWindowID.removeIf(
        [&](const auto& entry) { return !keeping.contains(entry.key()); });
    bool removes = false;
    for (auto it = m_tabs.genericTabsByWindowID.cbegin(); it != m_tabs.genericTabsByWindowID.cend() && !removes; ++it)
        removes = !keeping.contains(it.key());
    if (!removes)
        return;
    // A browser none of whose windows stays has quit: the map without it is its whole inventory.
    const QSet<QString> quit = quitGenericTabBundles(keeping);
    QHash<quint32, GenericWindowTabsInfo> kept = m_tabs.genericTabsByWindowID;
    kept.removeIf([&](const auto& entry) { return !keeping.contains(entry.key()); });
    publishCompleteTabRead(quit, [&] { setGenericTabsByWindowID(std::move(kept)); });
}

} // namespace quaymark
