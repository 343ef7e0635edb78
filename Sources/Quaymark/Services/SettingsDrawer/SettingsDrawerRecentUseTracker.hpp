#pragma once

#include "Services/SettingsDrawer/SettingsDrawerRecentUsePolicy.hpp"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

namespace quaymark {

class Clock;
class NotificationCenter;
class QuaymarkRuntimeStore;

// The drawer's side of the recent-use history: reads and writes the stored text in the runtime
// store, takes the session snapshot when the drawer shows and ends it when it closes, prunes tiles
// that no longer exist and starts every showing collapsed. Main thread.
class SettingsDrawerRecentUseTracker final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        NotificationCenter* notifications = nullptr; // nullptr: the shared one
        QuaymarkRuntimeStore* runtimeStore = nullptr; // nullptr: a text of its own (tests)
        const Clock* clock = nullptr;                 // nullptr: the system clock
        // The identifiers of the tiles available now; none while no catalogue is known (nothing is
        // pruned then).
        std::function<std::optional<QSet<QString>>()> validItemIDs;
    };

    explicit SettingsDrawerRecentUseTracker(Dependencies dependencies, QObject* parent = nullptr);

    // The stored history, cleaned.
    QList<SettingsDrawerRecentUseEntry> currentEntries() const;
    const SettingsDrawerRecentUseSession& session() const { return m_session; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // One use of a tile: stored at once; the group keeps its order until the drawer shows again.
    void remember(const QString& itemID);
    // What the group shows now, from the session's snapshot (else the stored history).
    SettingsDrawerRecentUseOverview overview(const QSet<QString>& validItemIDs) const;

    // The drawer's announcements (observed from the notification centre).
    void drawerDidShow();
    void drawerDidClose();

Q_SIGNALS:
    void changed();

private:
    QString storedText() const;
    void store(const QList<SettingsDrawerRecentUseEntry>& entries);
    void takeSnapshotIfInactive();
    QDateTime now() const;

    Dependencies m_dependencies;
    QPointer<QuaymarkRuntimeStore> m_store;
    QString m_ownText;
    SettingsDrawerRecentUseSession m_session;
    bool m_expanded = false;
};

} // namespace quaymark
