#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

namespace quaymark {

// Watches Trash folders for changes on a thread of its own. Any thread may call start and stop;
// the change handler runs on the monitor's thread, possibly many times in a burst.
class TrashDirectoryMonitor {
public:
    TrashDirectoryMonitor();
    ~TrashDirectoryMonitor();
    TrashDirectoryMonitor(const TrashDirectoryMonitor&) = delete;
    TrashDirectoryMonitor& operator=(const TrashDirectoryMonitor&) = delete;

    // Stops the earlier watches, then watches each distinct cleaned directory for entries added,
    // removed or renamed and for attribute changes. A directory that cannot be watched (missing,
    // unreadable) is skipped. Returns at once; the watches start on the monitor's thread.
    void start(const QStringList& directories, std::function<void()> onChange);
    // The same with the directories found on the monitor's thread: looking for a volume's Trash
    // folder can wait on a slow or hung share, which the caller's thread must not.
    void start(std::function<QStringList()> directories, std::function<void()> onChange);
    void stop();

    // The directories watched once the last start or stop has been applied.
    QStringList watchedDirectories() const;
    // Counts start and stop calls that the monitor's thread has applied.
    quint64 appliedRequests() const;
    // Counts the changes whose handler call has returned.
    quint64 deliveredChanges() const { return m_delivered.load(); }

private:
    class Worker;
    void post(std::function<QStringList()> directories, std::function<void()> onChange);

    QThread m_thread;
    Worker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
    mutable QMutex m_lock;
    QStringList m_watched;
    quint64 m_applied = 0;
    std::atomic<quint64> m_delivered{0};
};

} // namespace quaymark
