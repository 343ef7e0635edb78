#include "Services/FileChangeWatcher.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Foundation/NativePath.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QObject>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

namespace quaymark {

namespace {

// What a folder entry was when last listed; any difference counts as a change of the entry.
struct FileChangeStamp {
    bool isFolder = false;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 inode = 0;
    bool operator==(const FileChangeStamp&) const = default;
};

std::optional<FileChangeStamp> fileChangeStamp(const QString& path)
{
    struct stat info {};
    if (::lstat(NativePath::toNative(path).constData(), &info) != 0)
        return std::nullopt;
    FileChangeStamp stamp;
    stamp.isFolder = S_ISDIR(info.st_mode); // a link to a folder is not followed
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNanoseconds = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<quint64>(info.st_ino);
    return stamp;
}

QString fileChangeChild(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool fileChangeIsBelow(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == u'/';
}

} // namespace

struct FileChangeWatcher::MainSide {
    Scheduler* scheduler = nullptr;
    std::function<void()> onChange;
    std::weak_ptr<MainSide> self;
    QObject context; // scheduled batch ends are dropped with it
    bool isBatchOpen = false;
    bool hasPending = false;

    // The caller holds a reference, so the handler may destroy the watcher.
    void relevantChange()
    {
        if (isBatchOpen) {
            hasPending = true;
            return;
        }
        openBatchAndCall();
    }

    void openBatchAndCall()
    {
        isBatchOpen = true;
        const std::weak_ptr<MainSide> weak = self;
        scheduler->after(latency, &context, [weak] {
            if (const std::shared_ptr<MainSide> side = weak.lock())
                side->endBatch();
        });
        const std::function<void()> handler = onChange;
        if (handler)
            handler();
    }

    void endBatch()
    {
        isBatchOpen = false;
        if (!hasPending)
            return;
        hasPending = false;
        openBatchAndCall();
    }
};

struct FileChangeWatcher::State {
    std::shared_ptr<platform::FileEvents> events;
    Filter filter;
    std::weak_ptr<MainSide> main;
    std::weak_ptr<State> self;
    std::atomic<bool> isClosed{false};
    // On the shared queue only, apart from the roots' watches made before the first job.
    QStringList roots;
    QHash<QString, std::shared_ptr<platform::FileEvents::Watch>> folderWatches;
    QHash<QString, std::shared_ptr<platform::FileEvents::Watch>> fileWatches;
    QHash<QString, QHash<QString, FileChangeStamp>> listings;
    std::atomic<bool> isOverflowQueued{false};

    int watchCount() const { return int(folderWatches.size() + fileWatches.size()); }

    std::shared_ptr<platform::FileEvents::Watch> makeWatch(const QString& path, bool isFolder)
    {
        if (watchCount() >= maximumWatchCount)
            return nullptr;
        const std::weak_ptr<State> weak = self;
        std::unique_ptr<platform::FileEvents::Watch> watch =
            events->watch(path, [weak, isFolder](const platform::FileEvents::Event& event) {
                const std::shared_ptr<State> state = weak.lock();
                if (!state || state->isClosed.load())
                    return;
                // Every watch hears of a loss; one listing of the whole tree answers them all.
                if (event.isOverflow && state->isOverflowQueued.exchange(true))
                    return;
                sharedQueue().async([weak, isFolder, event] {
                    const std::shared_ptr<State> s = weak.lock();
                    if (!s || s->isClosed.load())
                        return;
                    if (event.isOverflow)
                        s->handleOverflow();
                    else
                        s->handle(event.path, isFolder, event.isGone);
                });
            });
        return std::shared_ptr<platform::FileEvents::Watch>(std::move(watch));
    }

    void watchFolder(const QString& path)
    {
        if (folderWatches.contains(path))
            return;
        if (std::shared_ptr<platform::FileEvents::Watch> watch = makeWatch(path, true))
            folderWatches.insert(path, std::move(watch));
    }

    void watchFileIfRelevant(const QString& path)
    {
        if (fileWatches.contains(path) || !filter(path))
            return;
        if (std::shared_ptr<platform::FileEvents::Watch> watch = makeWatch(path, false))
            fileWatches.insert(path, std::move(watch));
    }

    // Lists the folder and watches what is new in it (whole new subtrees included); the paths
    // that appeared, vanished or changed since the last listing go to `changes`.
    void scan(const QString& folder, QStringList* changes)
    {
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                         QDir::Name);
        QHash<QString, FileChangeStamp> listing;
        for (const QString& name : names) {
            if (const std::optional<FileChangeStamp> stamp = fileChangeStamp(fileChangeChild(folder, name)))
                listing.insert(name, *stamp);
        }
        const QHash<QString, FileChangeStamp> before = listings.value(folder);
        listings.insert(folder, listing);
        for (const QString& name : names) {
            const auto found = listing.constFind(name);
            if (found == listing.constEnd())
                continue;
            const QString path = fileChangeChild(folder, name);
            const auto old = before.constFind(name);
            const bool isNew = old == before.constEnd();
            if (changes && (isNew || *old != *found))
                changes->append(path);
            if (old != before.constEnd() && old->isFolder != found->isFolder)
                forget(path);
            if (found->isFolder) {
                const bool wasWatched = folderWatches.contains(path);
                watchFolder(path);
                // A folder seen for the first time is read whole: what was written into it before
                // its watch existed counts as changed.
                if (!wasWatched || !listings.contains(path))
                    scan(path, changes);
            } else {
                watchFileIfRelevant(path);
            }
        }
        for (auto old = before.constBegin(); old != before.constEnd(); ++old) {
            if (!listing.contains(old.key())) {
                const QString path = fileChangeChild(folder, old.key());
                if (changes)
                    changes->append(path);
                forget(path, changes);
            }
        }
    }

    // Drops the watches and listings of a path and everything below it; what was known below
    // it goes to `changes`, as removed.
    void forget(const QString& path, QStringList* changes = nullptr)
    {
        if (changes) {
            for (auto it = listings.constBegin(); it != listings.constEnd(); ++it) {
                if (it.key() != path && !fileChangeIsBelow(it.key(), path))
                    continue;
                for (auto entry = it->constBegin(); entry != it->constEnd(); ++entry)
                    changes->append(fileChangeChild(it.key(), entry.key()));
            }
        }
        fileWatches.remove(path);
        folderWatches.remove(path);
        listings.remove(path);
        for (auto* table : {&fileWatches, &folderWatches}) {
            for (auto it = table->begin(); it != table->end();) {
                if (fileChangeIsBelow(it.key(), path))
                    it = table->erase(it);
                else
                    ++it;
            }
        }
        for (auto it = listings.begin(); it != listings.end();) {
            if (fileChangeIsBelow(it.key(), path))
                it = listings.erase(it);
            else
                ++it;
        }
    }

    void handle(const QString& path, bool isFolder, bool isGone)
    {
        QStringList changes;
        if (isFolder) {
            if (isGone) {
                changes.append(path);
                forget(path, &changes);
            } else {
                scan(path, &changes);
            }
        } else {
            changes.append(path);
            if (isGone) {
                fileWatches.remove(path);
                // A file replaced under its name is watched again through its folder.
                const QString parent = path.left(path.lastIndexOf(u'/'));
                if (folderWatches.contains(parent))
                    scan(parent, nullptr);
            }
        }
        for (const QString& changed : std::as_const(changes)) {
            if (filter(changed)) {
                report();
                return;
            }
        }
    }

    // Events were lost: every root counts as changed, and listing the folders again finds
    // what they hold now (new folders watched, vanished ones dropped).
    void handleOverflow()
    {
        isOverflowQueued.store(false);
        QStringList changes = roots;
        for (const QString& root : std::as_const(roots))
            scan(root, &changes);
        for (const QString& changed : std::as_const(changes)) {
            if (filter(changed)) {
                report();
                return;
            }
        }
    }

    void report()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        const std::weak_ptr<MainSide> weakMain = main;
        QMetaObject::invokeMethod(
            app,
            [weakMain] {
                if (const std::shared_ptr<MainSide> side = weakMain.lock())
                    side->relevantChange();
            },
            Qt::QueuedConnection);
    }
};

SerialQueue& FileChangeWatcher::sharedQueue()
{
    static SerialQueue queue(QStringLiteral("Quaymark.FileChangeWatcher"));
    return queue;
}

std::unique_ptr<FileChangeWatcher> FileChangeWatcher::create(std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler,
                                                             const QStringList& roots, Filter filter,
                                                             std::function<void()> onChange)
{
    if (!events || !filter || roots.isEmpty())
        return nullptr;
    auto main = std::make_shared<MainSide>();
    main->scheduler = &scheduler;
    main->onChange = std::move(onChange);
    main->self = main;
    auto state = std::make_shared<State>();
    state->events = std::move(events);
    state->filter = std::move(filter);
    state->main = main;
    state->self = state;
    for (const QString& root : roots) {
        const QString path = QDir::cleanPath(QDir(root).absolutePath());
        if (state->folderWatches.contains(path))
            continue;
        state->watchFolder(path);
        if (state->folderWatches.contains(path))
            state->roots.append(path);
    }
    if (state->roots.isEmpty())
        return nullptr;
    sharedQueue().async([state] {
        if (state->isClosed.load())
            return;
        for (const QString& root : std::as_const(state->roots))
            state->scan(root, nullptr);
    });
    return std::unique_ptr<FileChangeWatcher>(new FileChangeWatcher(std::move(state), std::move(main)));
}

FileChangeWatcher::FileChangeWatcher(std::shared_ptr<State> state, std::shared_ptr<MainSide> main)
    : m_state(std::move(state)), m_main(std::move(main))
{
}

FileChangeWatcher::~FileChangeWatcher()
{
    m_state->isClosed.store(true);
    // The watches end on the queue, which owns them; events on the way find the state closed.
    sharedQueue().async([state = m_state] {
        state->folderWatches.clear();
        state->fileWatches.clear();
        state->listings.clear();
    });
}

QStringList FileChangeWatcher::watchedPaths() const
{
    SerialQueue& queue = sharedQueue();
    queue.waitUntilIdle();
    QStringList paths = queue.submit([state = m_state] {
        QStringList all = state->folderWatches.keys();
        all += state->fileWatches.keys();
        return all;
    }).result();
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace quaymark
