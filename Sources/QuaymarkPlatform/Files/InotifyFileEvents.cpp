#include "Files/InotifyFileEvents.hpp"

#include "Files/InotifyEventBuffer.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

// A folder: its entries added, removed or renamed (and their attributes); a file: written or its
// attributes changed. Both: the watched file or folder itself removed or renamed.
constexpr std::uint32_t inotifyFolderMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t inotifyFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A folder whose entries' writes count too.
constexpr std::uint32_t inotifyFolderAndEntriesMask = inotifyFolderMask | IN_MODIFY;
// The kernel watch is over: the inode went, its file system was unmounted, or the watch was removed.
constexpr std::uint32_t inotifyEndMask = IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;
// Reads of one wake-up before the events are handed out (the rest wait for the next wake-up).
constexpr int inotifyReadsPerWake = 16;
// Entry names told with one event at most; past them the whole folder counts as changed.
constexpr std::size_t inotifyNamesPerEvent = 256;

} // namespace

struct InotifyFileEvents::Entry {
    QString path;
    Handler handler;
    Identity identity;
    std::uint32_t mask = 0; // the events it asked for
    int descriptor = -1;
    bool isFinished = false; // under the owner's m_lock: reported gone, off its kernel watch
    QMutex callLock;         // held while the handler runs; guards alive
    bool alive = true;
};

class InotifyFileEvents::WatchHandle final : public FileEvents::Watch {
public:
    WatchHandle(InotifyFileEvents& owner, quint64 id) : m_owner(owner), m_id(id) {}
    ~WatchHandle() override { m_owner.end(m_id); }

private:
    InotifyFileEvents& m_owner;
    quint64 m_id;
};

InotifyFileEvents::InotifyFileEvents()
    : m_inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_inotify.isValid() || !m_wake.isValid())
        return;
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "InotifyEvents");
}

InotifyFileEvents::~InotifyFileEvents()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        while (::write(m_wake.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
}

bool InotifyFileEvents::identityOf(const QString& path, Identity* identity, bool* isFolder)
{
    struct stat info {};
    if (::stat(NativePath::toNative(path).constData(), &info) != 0)
        return false;
    *identity = Identity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
    if (isFolder)
        *isFolder = S_ISDIR(info.st_mode);
    return true;
}

void InotifyFileEvents::setReadGate(std::function<void()> gate)
{
    const QMutexLocker locker(&m_lock);
    m_readGate = std::move(gate);
}

int InotifyFileEvents::kernelWatchCount() const
{
    const QMutexLocker locker(&m_lock);
    return static_cast<int>(m_kernelWatches.size());
}

std::unique_ptr<FileEvents::Watch> InotifyFileEvents::watch(const QString& path, Handler handler)
{
    return add(path, std::move(handler), false);
}

std::unique_ptr<FileEvents::Watch> InotifyFileEvents::watchFolderAndEntries(const QString& folder, Handler handler)
{
    return add(folder, std::move(handler), true);
}

std::unique_ptr<FileEvents::Watch> InotifyFileEvents::add(const QString& path, Handler handler, bool withEntries)
{
    Identity before;
    bool isFolder = false;
    if (!m_thread.joinable() || path.isEmpty() || !handler || !identityOf(path, &before, &isFolder))
        return nullptr;
    const std::uint32_t mask = !isFolder ? inotifyFileMask : withEntries ? inotifyFolderAndEntriesMask : inotifyFolderMask;
    const QMutexLocker locker(&m_lock);
    // The kernel watch of the path, if there is one, keeps what its other entries asked for.
    // ENOSPC (the user's watch limit), EACCES, ENOENT: no watch.
    const int descriptor = ::inotify_add_watch(m_inotify.get(), NativePath::toNative(path).constData(), mask | IN_MASK_ADD);
    if (descriptor < 0)
        return nullptr;
    auto entry = std::make_shared<Entry>();
    entry->path = path;
    entry->handler = std::move(handler);
    entry->mask = mask;
    // What the path leads to once the kernel watches it.
    if (!identityOf(path, &entry->identity, nullptr))
        entry->identity = before;
    entry->descriptor = descriptor;
    const quint64 id = m_nextID++;
    m_entries.emplace(id, std::move(entry));
    m_kernelWatches[descriptor].insert(id);
    return std::make_unique<WatchHandle>(*this, id);
}

void InotifyFileEvents::end(quint64 id)
{
    std::shared_ptr<Entry> entry;
    {
        const QMutexLocker locker(&m_lock);
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return;
        entry = found->second;
        m_entries.erase(found);
        if (!entry->isFinished) {
            const auto watch = m_kernelWatches.find(entry->descriptor);
            if (watch != m_kernelWatches.end()) {
                watch->second.erase(id);
                if (watch->second.empty()) {
                    ::inotify_rm_watch(m_inotify.get(), entry->descriptor);
                    m_kernelWatches.erase(watch);
                }
            }
        }
    }
    // Waits for a call under way; none starts after this.
    const QMutexLocker call(&entry->callLock);
    entry->alive = false;
}

void InotifyFileEvents::run()
{
    pollfd descriptors[2] = {{m_inotify.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
    for (;;) {
        descriptors[0].revents = 0;
        descriptors[1].revents = 0;
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (descriptors[1].revents != 0)
            return;
        if ((descriptors[0].revents & POLLIN) != 0) {
            std::function<void()> gate;
            {
                const QMutexLocker locker(&m_lock);
                gate = m_readGate;
            }
            if (gate)
                gate();
            readAvailable();
        } else if (descriptors[0].revents != 0) {
            return; // the descriptor failed: nothing more will come
        }
    }
}

void InotifyFileEvents::readAvailable()
{
    alignas(struct inotify_event) char buffer[64 * 1024];
    std::map<int, Touch> touched; // watch descriptor → what happened on it
    bool overflowed = false;
    for (int round = 0; round < inotifyReadsPerWake; ++round) {
        const ssize_t count = ::read(m_inotify.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break; // EAGAIN: drained
        const InotifyRecords parsed = parseInotifyRecords(QByteArrayView(buffer, static_cast<qsizetype>(count)));
        for (const InotifyRecord& record : parsed.records) {
            if ((record.mask & IN_Q_OVERFLOW) != 0) {
                overflowed = true;
                continue;
            }
            Touch& touch = touched[record.watch];
            touch.mask |= record.mask;
            touch.ended = touch.ended || (record.mask & inotifyEndMask) != 0;
            if (record.name.isEmpty() || touch.names.size() >= inotifyNamesPerEvent)
                touch.unnamed = true;
            if (touch.unnamed)
                touch.names.clear();
            else
                touch.names.insert(record.name.toByteArray());
        }
    }
    if (overflowed || !touched.empty())
        dispatch(touched, overflowed);
}

void InotifyFileEvents::dropKernelWatch(int descriptor, bool remove)
{
    if (remove)
        ::inotify_rm_watch(m_inotify.get(), descriptor);
    m_kernelWatches.erase(descriptor);
}

void InotifyFileEvents::dispatch(const std::map<int, Touch>& touched, bool overflowed)
{
    std::vector<std::pair<std::shared_ptr<Entry>, Event>> calls;
    {
        const QMutexLocker locker(&m_lock);
        // Whether the path still leads to what was watched; an entry found gone leaves its kernel watch.
        const auto checkGone = [this](quint64 id, Entry& entry, bool ended) {
            Identity now;
            const bool isGone = ended || !identityOf(entry.path, &now, nullptr) || now != entry.identity;
            if (isGone) {
                entry.isFinished = true;
                const auto watch = m_kernelWatches.find(entry.descriptor);
                if (watch != m_kernelWatches.end()) {
                    watch->second.erase(id);
                    if (watch->second.empty())
                        dropKernelWatch(entry.descriptor, !ended);
                }
            }
            return isGone;
        };
        if (overflowed) {
            // Lost events may have held a watch's end: every path is looked at again.
            for (const auto& [id, entry] : m_entries) {
                if (entry->isFinished)
                    continue;
                const auto found = touched.find(entry->descriptor);
                const bool ended = found != touched.end() && found->second.ended;
                calls.emplace_back(entry, Event{entry->path, checkGone(id, *entry, ended), true});
            }
        } else {
            for (const auto& [descriptor, touch] : touched) {
                const bool ended = touch.ended;
                const auto watch = m_kernelWatches.find(descriptor);
                if (watch == m_kernelWatches.end())
                    continue; // ended by its owner, its last events still queued
                const std::set<quint64> ids = watch->second;
                QStringList names;
                for (const QByteArray& name : touch.names)
                    names << NativePath::fromNative(name);
                for (const quint64 id : ids) {
                    const std::shared_ptr<Entry>& entry = m_entries.at(id);
                    // Events another entry of the kernel watch asked for are not this one's.
                    if (!ended && (touch.mask & entry->mask) == 0)
                        continue;
                    calls.emplace_back(entry, Event{entry->path, checkGone(id, *entry, ended), false, names});
                }
                if (ended)
                    m_kernelWatches.erase(descriptor);
            }
        }
    }
    for (const auto& [entry, event] : calls) {
        const QMutexLocker call(&entry->callLock);
        if (entry->alive)
            entry->handler(event);
    }
}

} // namespace quaymark::platform
