#include "Services/Trash/TrashDirectoryMonitor.hpp"

#include <QDir>
#include <QFileSystemWatcher>
#include <QMutexLocker>

#include <memory>

namespace quaymark {

class TrashDirectoryMonitor::Worker final : public QObject {
public:
    explicit Worker(TrashDirectoryMonitor& owner) : m_owner(owner) {}

    // On the monitor's thread.
    void apply(const QStringList& found, std::function<void()> onChange)
    {
        QStringList directories;
        for (const QString& directory : found) {
            const QString cleaned = QDir::cleanPath(directory);
            if (!cleaned.isEmpty() && !directories.contains(cleaned))
                directories.append(cleaned);
        }
        m_watcher.reset();
        QStringList watched;
        if (onChange && !directories.isEmpty()) {
            m_watcher = std::make_unique<QFileSystemWatcher>();
            for (const QString& directory : directories) {
                if (m_watcher->addPath(directory))
                    watched.append(directory);
            }
            QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(),
                             [this, onChange = std::move(onChange)](const QString&) {
                                 onChange();
                                 ++m_owner.m_delivered;
                             },
                             Qt::DirectConnection);
        }
        const QMutexLocker locker(&m_owner.m_lock);
        m_owner.m_watched = std::move(watched);
        ++m_owner.m_applied;
    }

    ~Worker() override { m_watcher.reset(); }

private:
    TrashDirectoryMonitor& m_owner;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

TrashDirectoryMonitor::TrashDirectoryMonitor()
{
    m_thread.setObjectName(QStringLiteral("TrashDirectoryMonitor"));
    m_worker = new Worker(*this);
    m_worker->moveToThread(&m_thread);
    // The worker and its watcher go on their own thread, as the thread ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

TrashDirectoryMonitor::~TrashDirectoryMonitor()
{
    m_thread.quit();
    m_thread.wait();
}

void TrashDirectoryMonitor::start(const QStringList& directories, std::function<void()> onChange)
{
    post([directories] { return directories; }, std::move(onChange));
}

void TrashDirectoryMonitor::start(std::function<QStringList()> directories, std::function<void()> onChange)
{
    post(std::move(directories), std::move(onChange));
}

void TrashDirectoryMonitor::stop()
{
    post({}, nullptr);
}

void TrashDirectoryMonitor::post(std::function<QStringList()> directories, std::function<void()> onChange)
{
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, directories = std::move(directories), onChange = std::move(onChange)]() mutable {
            worker->apply(directories ? directories() : QStringList(), std::move(onChange));
        },
        Qt::QueuedConnection);
}

QStringList TrashDirectoryMonitor::watchedDirectories() const
{
    const QMutexLocker locker(&m_lock);
    return m_watched;
}

quint64 TrashDirectoryMonitor::appliedRequests() const
{
    const QMutexLocker locker(&m_lock);
    return m_applied;
}

} // namespace quaymark
