#pragma once

#include "Foundation/Clock.hpp"
#include "Models/TabHistory/BrowserHistoryMenuSnapshot.hpp"
#include "Models/Apps/RunningAppInfo.hpp"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace quaymark {

namespace platform {
class Accessibility;
class Workspace;
} // namespace platform

enum class BrowserHistoryTaskPriority { userInitiated, utility };

// The last good History-menu snapshot of each running browser instance (application id and
// process id: a relaunched browser never sees its predecessor's), with at most one load per
// instance at a time and a 2 s freshness. Loads and presses run off the main thread; their results
// come back to it. Main thread only.
class BrowserHistoryMenuSnapshotStore : public QObject {
    Q_OBJECT
public:
    using LoadCompletion = std::function<void(const BrowserHistoryMenuLoadResult&)>;
    using ActionCompletion = std::function<void(const BrowserHistoryMenuActionResult&)>;
    // Runs one read or press away from the main thread and hands the result to `deliver` there.
    using Loader = std::function<void(qint32 pid, BrowserHistoryTaskPriority, std::function<void(BrowserHistoryMenuLoadResult)> deliver)>;
    using Performer = std::function<void(BrowserHistoryMenuNode, BrowserHistoryMenuSnapshot, qint32 pid,
                                         std::function<void(BrowserHistoryMenuActionResult)> deliver)>;

    struct Dependencies {
        Loader loader;
        Performer performer;
        std::function<bool()> isAccessibilityTrusted; // none: never trusted
        const Clock* clock = nullptr;                 // none: the system clock
    };

    static constexpr Duration refreshInterval = Duration(2000);

    explicit BrowserHistoryMenuSnapshotStore(Dependencies dependencies, QObject* parent = nullptr);
    ~BrowserHistoryMenuSnapshotStore() override;

    // Loads and presses through BrowserHistoryMenuService on the thread pool.
    static Dependencies serviceDependencies(std::shared_ptr<platform::Accessibility> accessibility,
                                            std::shared_ptr<platform::Workspace> workspace);

    // The process-wide store, once the program installed one; null before.
    static BrowserHistoryMenuSnapshotStore* shared();
    static void installShared(BrowserHistoryMenuSnapshotStore* store);

    std::optional<BrowserHistoryMenuSnapshot> snapshot(const RunningAppInfo& app) const;
    std::optional<QDateTime> loadedAt(const RunningAppInfo& app) const;
    // A fresh stored snapshot (unless forced), answered on a later turn of the event loop; else
    // the key's load.
    void requestLatest(const RunningAppInfo& app, bool force, BrowserHistoryTaskPriority priority, LoadCompletion completion);
    // Starts a utility load for a running, supported browser while trusted, unless the stored
    // snapshot is fresh and the load not forced.
    void prefetch(const RunningAppInfo& app, bool force);
    // Joins the key's running load, or starts one.
    void request(const QString& appID, qint32 pid, BrowserHistoryTaskPriority priority, LoadCompletion completion);
    // Forgets every instance not among the running applications given. A load still running for
    // one of them answers its callers but stores nothing.
    void prune(const QList<RunningAppInfo>& keeping);
    bool isLoading(const QString& appID, qint32 pid) const;

    // Presses the node off the main thread; the result comes back on it.
    void perform(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot, qint32 pid,
                 ActionCompletion completion);

    // A new snapshot without separators does not replace one with them (a History menu caught
    // while the browser was still filling it).
    static BrowserHistoryMenuSnapshot preferringComplete(BrowserHistoryMenuSnapshot loaded,
                                                         const std::optional<BrowserHistoryMenuSnapshot>& previous);

private:
    struct Key {
        QString appID;
        qint32 pid = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return ::qHash(key.appID, seed) ^ ::qHash(key.pid, seed); }
    struct Load {
        QList<LoadCompletion> waiters;
    };

    void finish(const Key& key, const std::shared_ptr<Load>& load, BrowserHistoryMenuLoadResult result,
                const std::optional<BrowserHistoryMenuSnapshot>& previous);

    Dependencies m_deps;
    QHash<Key, BrowserHistoryMenuSnapshot> m_snapshots;
    QHash<Key, QDateTime> m_loadedAt;
    QHash<Key, std::shared_ptr<Load>> m_inFlight;
};

} // namespace quaymark
