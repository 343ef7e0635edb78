#pragma once

#include "Stores/AppState/Trash/AppStateTrashActions.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The tab recency keys and the closed-tab tracking of the central state.
// A layer of AppState: only AppState derives from it.
class AppStateTabHistory : public AppStateTrashActions {
public:
    // The open tabs the closed-tab store follows: Chrome's, then the others'; private ones and
    // tabs without an address left out.
    QList<BrowserOpenTab> closedTabTrackingTabs() const;
    // Recency keys of the tabs that have the focus in the active browser's front window (every
    // window of it when the front one is not known).
    QSet<QString> focusedTabRecentKeys() const;
    std::optional<QString> recentKey(const QString& tabID) const;
    // Publishes through `publish` with these browsers marked as read in full: the closed-tab store
    // compares only such inventories (a partial read must not look like closed tabs).
    void publishCompleteTabRead(const QSet<QString>& bundles, const std::function<void()>& publish);
    // The browsers whose generic tabs this merge holds from a fresh read of every one of their
    // windows. A browser whose windows all closed counts too; one whose window was dropped for
    // missing reads, or kept from an earlier read, does not.
    QSet<QString> completeGenericTabBundles(const QHash<quint32, GenericWindowTabsInfo>& merged,
                                            const QSet<quint32>& freshWindowIDs,
                                            const QSet<quint32>& currentWindowIDs) const;
    // The browsers whose generic tabs the map holds only in windows outside `keeping`, of processes
    // no longer running: the browser has quit, and every tab it had is closed (whatever its number).
    QSet<QString> quitGenericTabBundles(const QSet<quint32>& keeping) const;

protected:
    AppStateTabHistory(Environment environment, QObject* parent) : AppStateTrashActions(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    std::optional<quint32> frontmostWindowNumber() const;
};

} // namespace quaymark
