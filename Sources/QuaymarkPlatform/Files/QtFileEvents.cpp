#include "Files/QtFileEvents.hpp"

#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QMutexLocker>

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

namespace quaymark::platform {

namespace {

// What a path leads to now (device and inode); none when nothing is there.
std::optional<std::pair<quint64, quint64>> qtFileEventsIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

} // namespace

struct QtFileEvents::Entry {
    QString path;
    Handler handler;
    std::pair<quint64, quint64> identity;
    QMutex callLock; // held while the handler runs; guards alive
    bool alive = true;
};

class QtFileEvents::WatchHandle final : public FileEvents::Watch {
public:
    WatchHandle(QtFileEvents& owner, quint64 id) : m_owner(owner), m_id(id) {}
    ~WatchHandle() override { m_owner.end(m_id); }

private:
    QtFileEvents& m_owner;
    quint64 m_id;
};

QtFileEvents::QtFileEvents()
{
    m_thread.setObjectName(QStringLiteral("QtFileEvents"));
    m_watcher = new QFileSystemWatcher;
    m_watcher->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
    QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher, [this](const QString& path) { deliver(path); },
                     Qt::DirectConnection);
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher,
                     [this](const QString& path) { deliver(path); }, Qt::DirectConnection);
    m_thread.start(QThread::LowPriority);
}

QtFileEvents::~QtFileEvents()
{
    m_thread.quit();
    m_thread.wait();
}

template <class Work>
void QtFileEvents::runOnWatcherThread(Work&& work)
{
    if (QThread::currentThread() == &m_thread)
        work();
    else
        QMetaObject::invokeMethod(m_watcher, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

std::unique_ptr<FileEvents::Watch> QtFileEvents::watch(const QString& path, Handler handler)
{
    const std::optional<std::pair<quint64, quint64>> identity = qtFileEventsIdentity(path);
    if (path.isEmpty() || !identity || !handler)
        return nullptr;
    std::optional<quint64> id;
    runOnWatcherThread([&] {
        if (!add(path))
            return;
        auto entry = std::make_shared<Entry>();
        entry->path = path;
        entry->handler = std::move(handler);
        entry->identity = *identity;
        const QMutexLocker locker(&m_lock);
        id = m_nextID++;
        m_entries.emplace(*id, std::move(entry));
    });
    if (!id)
        return nullptr;
    return std::make_unique<WatchHandle>(*this, *id);
}

bool QtFileEvents::add(const QString& path)
{
    if (m_watcher->files().contains(path) || m_watcher->directories().contains(path))
        return true;
    return m_watcher->addPath(path);
}

void QtFileEvents::removeIfUnused(const QString& path)
{
    {
        const QMutexLocker locker(&m_lock);
        for (const auto& [id, entry] : m_entries) {
            if (entry->path == path)
                return;
        }
    }
    if (m_watcher->files().contains(path) || m_watcher->directories().contains(path))
        m_watcher->removePath(path);
}

void QtFileEvents::deliver(const QString& path)
{
    std::vector<std::shared_ptr<Entry>> targets;
    {
        const QMutexLocker locker(&m_lock);
        for (const auto& [id, entry] : m_entries) {
            if (entry->path == path)
                targets.push_back(entry);
        }
    }
    const bool stillWatched = m_watcher->files().contains(path) || m_watcher->directories().contains(path);
    const std::optional<std::pair<quint64, quint64>> now = qtFileEventsIdentity(path);
    for (const std::shared_ptr<Entry>& entry : targets) {
        // Qt drops a path whose file was removed or renamed; a file replaced under the same name
        // is another inode, which the kernel's watch does not follow.
        const bool isGone = !stillWatched || !now || *now != entry->identity;
        const QMutexLocker call(&entry->callLock);
        if (entry->alive)
            entry->handler(Event{path, isGone});
    }
    if (stillWatched && (!now || (!targets.empty() && *now != targets.front()->identity)))
        m_watcher->removePath(path);
}

void QtFileEvents::end(quint64 id)
{
    std::shared_ptr<Entry> entry;
    {
        const QMutexLocker locker(&m_lock);
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return;
        entry = found->second;
        m_entries.erase(found);
    }
    {
        const QMutexLocker call(&entry->callLock);
        entry->alive = false;
    }
    const QString path = entry->path;
    if (QThread::currentThread() == &m_thread)
        removeIfUnused(path);
    else
        QMetaObject::invokeMethod(m_watcher, [this, path] { removeIfUnused(path); }, Qt::QueuedConnection);
}

} // namespace quaymark::platform
