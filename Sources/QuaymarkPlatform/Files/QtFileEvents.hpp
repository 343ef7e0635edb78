#pragma once

#include "Platform/System/FileEvents.hpp"

#include <QMutex>
#include <QThread>

#include <map>
#include <memory>

class QFileSystemWatcher;

namespace quaymark::platform {

// File events from the kernel (inotify on Linux) through QFileSystemWatcher, which lives on a
// thread of its own; handlers run there. Any thread may watch and end watches.
class QtFileEvents final : public FileEvents {
public:
    QtFileEvents();
    ~QtFileEvents() override;
    QtFileEvents(const QtFileEvents&) = delete;
    QtFileEvents& operator=(const QtFileEvents&) = delete;

    std::unique_ptr<Watch> watch(const QString& path, Handler handler) override;

private:
    struct Entry;
    class WatchHandle;
    // On the watcher's thread.
    bool add(const QString& path);
    void removeIfUnused(const QString& path);
    void deliver(const QString& path);
    void end(quint64 id);
    template <class Work>
    void runOnWatcherThread(Work&& work);

    QThread m_thread;
    QFileSystemWatcher* m_watcher = nullptr; // lives on m_thread
    QMutex m_lock;                           // guards m_entries and m_nextID
    std::map<quint64, std::shared_ptr<Entry>> m_entries;
    quint64 m_nextID = 1;
};

} // namespace quaymark::platform
