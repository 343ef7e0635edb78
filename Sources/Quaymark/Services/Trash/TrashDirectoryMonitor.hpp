#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace quaymark {

namespace platform {
class FileEvents;
}

// Watches Trash folders for changes through the program's shared file events, its work done on a
// serial queue that holds no thread while idle. For each Trash "files" folder it watches the
// folder, its sibling "info" and the Trash folder above them; a folder that does not exist yet
// is watched through its nearest existing parent (at most maximumParentLevels above the Trash
// folder), so a Trash made later is watched as soon as it appears. Any thread may call start and
// stop from one thread at a time; the change handler runs on the monitor's queue, possibly many
// times in a burst.
class TrashDirectoryMonitor {
public:
    // Folders watched per start at most; later ones are left out.
    static constexpr int maximumDirectories = 64;
    // How far above a Trash folder a missing one is watched from.
    static constexpr int maximumParentLevels = 2;
    // Re-arming rounds after one event at most (a Trash made folder by folder).
    static constexpr int maximumRearmRounds = 4;

    // Without file events a watcher of its own is made by the first start.
    explicit TrashDirectoryMonitor(std::shared_ptr<platform::FileEvents> events = {});
    ~TrashDirectoryMonitor();
    TrashDirectoryMonitor(const TrashDirectoryMonitor&) = delete;
    TrashDirectoryMonitor& operator=(const TrashDirectoryMonitor&) = delete;

    // The file events later starts use. Called on the thread that calls start.
    void setFileEvents(std::shared_ptr<platform::FileEvents> events);

    // Stops the earlier watches, then watches each distinct cleaned folder. Returns at once; the
    // watches start on the monitor's queue.
    void start(const QStringList& directories, std::function<void()> onChange);
    // The same with the folders found on the monitor's queue: looking for a volume's Trash
    // folder can wait on a slow or hung share, which the caller's thread must not.
    void start(std::function<QStringList()> directories, std::function<void()> onChange);
    void stop();

    // The given folders watched themselves once the last start or stop has been applied.
    QStringList watchedDirectories() const;
    // Every path watched: the folders, their "info" siblings, Trash folders and parents.
    QStringList watchedPaths() const;
    // Counts start and stop calls that the monitor's queue has applied.
    quint64 appliedRequests() const;
    // Counts the changes whose handler call has returned.
    quint64 deliveredChanges() const { return m_delivered.load(); }

private:
    struct Watched;
    // On the queue.
    void apply(const QStringList& found, std::function<void()> onChange);
    bool rearm();
    void handle(quint64 generation, const QString& path, bool isGone);
    void notify();
    void publish();
    std::map<QString, bool> wantedPaths() const;

    std::shared_ptr<platform::FileEvents> eventsForStart();

    SerialQueue m_queue;
    // Touched by the callers of start only.
    std::shared_ptr<platform::FileEvents> m_givenEvents;
    // Touched on the queue only.
    std::shared_ptr<platform::FileEvents> m_events;
    QStringList m_directories;
    std::function<void()> m_onChange;
    quint64 m_generation = 0;
    std::map<QString, std::unique_ptr<Watched>> m_watches;

    mutable QMutex m_lock; // guards the published values
    QStringList m_watchedDirectories;
    QStringList m_watchedPaths;
    quint64 m_applied = 0;
    std::atomic<quint64> m_delivered{0};
};

} // namespace quaymark
