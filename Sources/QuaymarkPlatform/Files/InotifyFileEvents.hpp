#pragma once

#include "Files/OwnedDescriptor.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QByteArray>
#include <QMutex>

#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace quaymark::platform {

// File events straight from one inotify descriptor, read on a thread of the backend's own that
// sleeps in poll() until the kernel or the destructor wakes it. Watches of one file or folder
// share one kernel watch, whose events each hears only as far as it asked for them. When the kernel's queue overflows, every live watch hears of it.
// Any thread may watch and end watches; handlers run on the reading thread.
class InotifyFileEvents final : public FileEvents {
public:
    InotifyFileEvents();
    ~InotifyFileEvents() override;
    InotifyFileEvents(const InotifyFileEvents&) = delete;
    InotifyFileEvents& operator=(const InotifyFileEvents&) = delete;

    std::unique_ptr<Watch> watch(const QString& path, Handler handler) override;
    std::unique_ptr<Watch> watchFolderAndEntries(const QString& folder, Handler handler) override;

    // For tests: runs on the reading thread each time the kernel has events, before they are
    // read; while it blocks, the kernel's queue fills.
    void setReadGate(std::function<void()> gate);
    // For tests: the kernel watches held now.
    int kernelWatchCount() const;

private:
    struct Entry;
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity&) const = default;
    };
    class WatchHandle;

    // What one wake-up read for one kernel watch: the events' kinds, the entries they named
    // (cleared once one named none or too many came), and whether the watch ended.
    struct Touch {
        std::uint32_t mask = 0;
        bool ended = false;
        bool unnamed = false;
        std::set<QByteArray> names;
    };

    std::unique_ptr<Watch> add(const QString& path, Handler handler, bool withEntries);
    void run();
    void readAvailable();
    void dispatch(const std::map<int, Touch>& touched, bool overflowed);
    // Under m_lock: forgets the kernel watch and its entries' link to it.
    void dropKernelWatch(int descriptor, bool remove);
    void end(quint64 id);
    static bool identityOf(const QString& path, Identity* identity, bool* isFolder);

    OwnedDescriptor m_inotify;
    OwnedDescriptor m_wake; // an eventfd the destructor writes to stop the thread
    std::thread m_thread;

    mutable QMutex m_lock; // guards everything below
    std::map<quint64, std::shared_ptr<Entry>> m_entries;
    std::map<int, std::set<quint64>> m_kernelWatches; // watch descriptor → entries on it
    quint64 m_nextID = 1;
    std::function<void()> m_readGate;
};

} // namespace quaymark::platform
