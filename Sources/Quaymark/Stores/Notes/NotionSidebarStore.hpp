#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Notes/NotionSidebarModels.hpp"
#include "Services/FileChangeWatcher.hpp"
#include "Services/Notes/NotionSidebarReading.hpp"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace quaymark {

// The notes list of one Notion or Obsidian process: turns its reader's one-shot reads into
// published values on the main thread. While active it ticks on a 0.25 s grid on the scheduler
// (skipping the ticks that could only find nothing due: see armNextTick) and
// starts a read at most every 2 s (after a watched file changed), 3 s (nothing watched) or 30 s
// (watched: every folder of the tree has a watch, or is listed again every 3 s by the watcher
// where the tree is too large to watch whole); results of an older generation, another process or a cancelled read are dropped, a
// result that comes while the owners are busy waits for the first tick that is not, and opens
// run one at a time. Each published value is assigned only when it changes.
class NotionSidebarStore final : public QObject {
    Q_OBJECT
public:
    using BusyTest = std::function<bool()>;
    using Prepare = std::function<void()>;
    using OpenCompletion = std::function<void(NotionSidebarOpenResult)>;

    static constexpr Duration tickInterval = Duration(250);
    static constexpr Duration changedInterval = Duration(2000);
    static constexpr Duration unwatchedInterval = Duration(3000);
    static constexpr Duration watchedInterval = Duration(30000);

    // `events` backs the file watcher; without it nothing is watched and reads follow the 3 s
    // interval. The clock is the scheduler's monotonic one.
    NotionSidebarStore(qint32 pid, std::shared_ptr<NotionSidebarReading> reader, Scheduler& scheduler,
                       std::shared_ptr<platform::FileEvents> events = {}, QObject* parent = nullptr);
    ~NotionSidebarStore() override;

    // The registry's store for the kind (true: Obsidian) when its process id is `pid`; else a new
    // store over a new reader, which replaces the kind's previous one. None while the registry
    // has no reader for the kind (see NotionSidebarStoreRegistry).
    static std::shared_ptr<NotionSidebarStore> kept(qint32 pid, bool obsidian);

    qint32 pid() const { return m_pid; }
    const std::optional<NotionSidebarSnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<NotionSidebarReadResult>& readResult() const { return m_readResult; }
    const std::optional<NotionSidebarOpenResult>& openResult() const { return m_openResult; }
    const QSet<QUuid>& expandedPages() const { return m_expandedPages; }
    const NotionSidebarReading& reader() const { return *m_reader; }
    bool isActive() const { return m_active; }
    qint64 generation() const { return m_generation; }
    // Whether a read or an open is under way, and the roots watched (for tests).
    bool isReading() const { return m_scanInFlight; }
    bool isOpening() const { return m_openInFlight; }
    std::optional<QStringList> watchedRoots() const { return m_watchedRoots; }
    bool isWatching() const { return m_watcher != nullptr; }
    // The folders the watcher follows through watches of their own and those it polls every
    // 3 s; empty while nothing is watched.
    FileWatchCoverage watchCoverage() const;

    // One owner's wish: the store is active while any owner wants it.
    void setActive(bool active, const QUuid& owner, BusyTest isBusy);
    void setActive(bool active, BusyTest isBusy);
    void requestRefresh();
    void toggleChildren(const NotionSidebarEntry& entry);
    // Queues the open; a request not yet started is replaced (its completion is never called),
    // and one for another process is ignored.
    void open(const NotionSidebarEntry& entry, Prepare prepare, OpenCompletion completion);
    // One scheduling step (the tick loop, a file change and a refresh call it).
    void tick();
    // Ticks the scheduler has run (for tests: a quiet store wakes only when a read falls due).
    qint64 scheduledTickCount() const { return m_scheduledTicks; }
    // Reads that fell due and were not made: the reader's inputs stayed since the last whole read.
    qint64 settledReadsSkipped() const { return m_settledReadsSkipped; }

Q_SIGNALS:
    void snapshotChanged();
    void readResultChanged();
    void openResultChanged();
    void expandedPagesChanged();

private:
    struct PendingOpen {
        NotionSidebarEntry entry;
        Prepare prepare;
        OpenCompletion completion;
    };
    static constexpr double never = -std::numeric_limits<double>::infinity();

    double now() const;
    void tickOnce();
    void armNextTick();
    // What a whole read published was made from: while it stays, a read would publish it again.
    struct SettledRead {
        qint64 generation = 0;
        NotionSidebarReadInputs inputs;
        QSet<QUuid> expandedPages;
    };
    void startRead(std::optional<NotionSidebarReadInputs> inputs);
    void finishRead(qint64 generation, const std::shared_ptr<NotionSidebarCancellation>& token,
                    NotionSidebarReadResult result, std::optional<SettledRead> settled);
    void publish(const NotionSidebarReadResult& result);
    void updateWatcher();
    void filesDidChange();
    void cancelReadInFlight();
    void startNextOpen();
    void finishOpen(NotionSidebarOpenResult result, OpenCompletion completion);
    void setSnapshot(std::optional<NotionSidebarSnapshot> snapshot);
    void setReadResult(std::optional<NotionSidebarReadResult> result);
    void setOpenResult(std::optional<NotionSidebarOpenResult> result);
    void setExpandedPages(QSet<QUuid> pages);

    const qint32 m_pid;
    const std::shared_ptr<NotionSidebarReading> m_reader;
    Scheduler& m_scheduler;
    const std::shared_ptr<platform::FileEvents> m_events;

    std::optional<NotionSidebarSnapshot> m_snapshot;
    std::optional<NotionSidebarReadResult> m_readResult;
    std::optional<NotionSidebarOpenResult> m_openResult;
    QSet<QUuid> m_expandedPages;

    BusyTest m_isBusy;
    bool m_active = false;
    qint64 m_generation = 0;
    std::shared_ptr<NotionSidebarCancellation> m_cancellation;
    bool m_scanInFlight = false;
    ScheduledTask m_timer;
    Duration m_tickOrigin{0};
    double m_lastStartedAt = never;
    std::optional<std::pair<qint64, NotionSidebarReadResult>> m_deferredResult;
    std::optional<PendingOpen> m_pendingOpen;
    bool m_openInFlight = false;
    qint64 m_scheduledTicks = 0;
    std::unique_ptr<FileChangeWatcher> m_watcher;
    FileWatchLimits m_watchLimits{FileWatchLimits().maximumWatchCount, unwatchedInterval};
    std::optional<QStringList> m_watchedRoots;
    bool m_filesChanged = false;
    std::optional<SettledRead> m_settledRead;
    qint64 m_settledReadsSkipped = 0;
    QSet<QUuid> m_activeOwners;
    // Lets a late read or watcher call find out the store is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// What `NotionSidebarStore::kept` makes stores from: the scheduler, the file events and one
// reader factory per kind, each handed its root (the Notion folder, or the Obsidian vault list
// file). Installed by the program's start-up; at most one is current.
class NotionSidebarStoreRegistry final : public QObject {
    Q_OBJECT
public:
    using ReaderFactory = std::function<std::shared_ptr<NotionSidebarReading>(const QString& root)>;

    struct Roots {
        QString notionDirectory;    // "~/.config/Notion"
        QString obsidianConfigFile; // "$XDG_CONFIG_HOME/obsidian/obsidian.json"
        // The roots under a configuration folder (the user's $XDG_CONFIG_HOME, or a demo home's).
        static Roots underConfigFolder(const QString& configFolder);
        static Roots forUser();
    };

    NotionSidebarStoreRegistry(Scheduler& scheduler, std::shared_ptr<platform::FileEvents> events, Roots roots,
                               QObject* parent = nullptr);
    ~NotionSidebarStoreRegistry() override;
    NotionSidebarStoreRegistry(const NotionSidebarStoreRegistry&) = delete;
    NotionSidebarStoreRegistry& operator=(const NotionSidebarStoreRegistry&) = delete;

    // The registry `kept` uses; a registry leaves when destroyed.
    static NotionSidebarStoreRegistry* current();
    void makeCurrent();

    void setReaderFactory(bool obsidian, ReaderFactory factory);
    const Roots& roots() const { return m_roots; }
    std::shared_ptr<NotionSidebarStore> kept(qint32 pid, bool obsidian);
    // The kind's store, if one was made.
    std::shared_ptr<NotionSidebarStore> store(bool obsidian) const { return m_stores[obsidian ? 1 : 0]; }

Q_SIGNALS:
    // A reader factory was set: lists ask `kept` again.
    void readersChanged();

private:
    Scheduler& m_scheduler;
    std::shared_ptr<platform::FileEvents> m_events;
    Roots m_roots;
    ReaderFactory m_factories[2];
    std::shared_ptr<NotionSidebarStore> m_stores[2];
};

} // namespace quaymark
