#include "Services/Trash/TrashDirectoryMonitor.hpp"

#include "Files/InotifyFileEvents.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace quaymark {

struct TrashDirectoryMonitor::Watched {
    std::unique_ptr<platform::FileEvents::Watch> watch;
    bool isContent = false; // a "files" or "info" folder itself, not a parent standing in
};

namespace {

bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).path();
}

} // namespace

TrashDirectoryMonitor::TrashDirectoryMonitor(std::shared_ptr<platform::FileEvents> events)
    : m_queue(QStringLiteral("com.quaymark.Quaymark.trashDirectoryMonitor"))
    , m_givenEvents(std::move(events))
{
}

TrashDirectoryMonitor::~TrashDirectoryMonitor()
{
    // Every watch ends on the queue; once they are gone no handler can post again.
    m_queue.async([this] {
        ++m_generation;
        m_watches.clear();
    });
    m_queue.waitUntilIdle();
    // An event handed on while the last watch ended was queued behind that job.
    m_queue.waitUntilIdle();
}

void TrashDirectoryMonitor::setFileEvents(std::shared_ptr<platform::FileEvents> events)
{
    if (events)
        m_givenEvents = std::move(events);
}

std::shared_ptr<platform::FileEvents> TrashDirectoryMonitor::eventsForStart()
{
    // A backend of its own when none was given; its reading thread is its own.
    if (!m_givenEvents)
        m_givenEvents = std::make_shared<platform::InotifyFileEvents>();
    return m_givenEvents;
}

void TrashDirectoryMonitor::start(const QStringList& directories, std::function<void()> onChange)
{
    m_queue.async([this, events = eventsForStart(), directories, onChange = std::move(onChange)]() mutable {
        m_events = std::move(events);
        apply(directories, std::move(onChange));
    });
}

void TrashDirectoryMonitor::start(std::function<QStringList()> directories, std::function<void()> onChange)
{
    m_queue.async([this, events = eventsForStart(), directories = std::move(directories), onChange = std::move(onChange)]() mutable {
        m_events = std::move(events);
        apply(directories ? directories() : QStringList(), std::move(onChange));
    });
}

void TrashDirectoryMonitor::stop()
{
    m_queue.async([this] { apply({}, nullptr); });
}

void TrashDirectoryMonitor::apply(const QStringList& found, std::function<void()> onChange)
{
    ++m_generation;
    m_watches.clear();
    m_directories.clear();
    m_onChange = std::move(onChange);
    if (m_onChange) {
        for (const QString& directory : found) {
            if (m_directories.size() >= maximumDirectories)
                break;
            const QString cleaned = QDir::cleanPath(directory);
            if (!cleaned.isEmpty() && QDir::isAbsolutePath(cleaned) && !m_directories.contains(cleaned))
                m_directories.append(cleaned);
        }
    }
    if (!m_events)
        m_directories.clear();
    rearm();
    const QMutexLocker locker(&m_lock);
    ++m_applied;
}

// The paths to watch now, each marked whether it is a folder watched itself.
std::map<QString, bool> TrashDirectoryMonitor::wantedPaths() const
{
    std::map<QString, bool> wanted;
    for (const QString& files : m_directories) {
        const QString trash = parentOf(files);
        const QString info = QDir(trash).filePath(QStringLiteral("info"));
        for (const QString& target : {files, info}) {
            if (isFolder(target))
                wanted[target] = true;
        }
        // The Trash folder, or the nearest parent that exists: where a missing folder will appear.
        QString stand = trash;
        for (int level = 0; level <= maximumParentLevels && stand != QLatin1String("/"); ++level, stand = parentOf(stand)) {
            if (isFolder(stand)) {
                wanted.try_emplace(stand, false);
                break;
            }
        }
    }
    return wanted;
}

bool TrashDirectoryMonitor::rearm()
{
    bool changed = false;
    for (int round = 0; round < maximumRearmRounds; ++round) {
        const std::map<QString, bool> wanted = wantedPaths();
        bool same = wanted.size() == m_watches.size();
        for (auto it = m_watches.begin(); it != m_watches.end();) {
            const auto want = wanted.find(it->first);
            if (want == wanted.end() || want->second != it->second->isContent) {
                it = m_watches.erase(it);
                same = false;
            } else {
                ++it;
            }
        }
        const quint64 generation = m_generation;
        for (const auto& [path, isContent] : wanted) {
            if (m_watches.contains(path))
                continue;
            same = false;
            auto watched = std::make_unique<Watched>();
            watched->isContent = isContent;
            watched->watch = m_events->watch(path, [this, generation, path](const platform::FileEvents::Event& event) {
                // On the file events' thread: only hand the event to the queue.
                const bool gone = event.isGone;
                m_queue.async([this, generation, path, gone] { handle(generation, path, gone); });
            });
            // A folder that cannot be watched keeps its place, so that it is not asked for again
            // and again; it reports nothing.
            m_watches.emplace(path, std::move(watched));
        }
        if (same)
            break;
        changed = true;
    }
    publish();
    return changed;
}

void TrashDirectoryMonitor::handle(quint64 generation, const QString& path, bool isGone)
{
    if (generation != m_generation || !m_onChange)
        return;
    const auto found = m_watches.find(path);
    if (found == m_watches.end())
        return;
    const bool isContent = found->second->isContent;
    const bool went = isGone || !isFolder(path);
    if (went)
        m_watches.erase(found);
    // A parent changed, or a folder went: a Trash may have appeared or gone.
    const bool rearmed = (!isContent || went) && rearm();
    if (isContent || rearmed)
        notify();
}

void TrashDirectoryMonitor::notify()
{
    m_onChange();
    ++m_delivered;
}

void TrashDirectoryMonitor::publish()
{
    QStringList directories;
    for (const QString& directory : m_directories) {
        const auto found = m_watches.find(directory);
        if (found != m_watches.end() && found->second->isContent && found->second->watch)
            directories.append(directory);
    }
    QStringList paths;
    for (const auto& [path, watched] : m_watches) {
        if (watched->watch)
            paths.append(path);
    }
    const QMutexLocker locker(&m_lock);
    m_watchedDirectories = std::move(directories);
    m_watchedPaths = std::move(paths);
}

QStringList TrashDirectoryMonitor::watchedDirectories() const
{
    const QMutexLocker locker(&m_lock);
    return m_watchedDirectories;
}

QStringList TrashDirectoryMonitor::watchedPaths() const
{
    const QMutexLocker locker(&m_lock);
    return m_watchedPaths;
}

quint64 TrashDirectoryMonitor::appliedRequests() const
{
    const QMutexLocker locker(&m_lock);
    return m_applied;
}

} // namespace quaymark
