#include "Services/FileChangeWatcher.hpp"

#include "Foundation/FileStamp.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <utility>

namespace quaymark {

namespace {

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
    std::weak_ptr<State> state;
    Duration pollInterval{0};
    QObject context; // scheduled batch ends and polls are dropped with it
    bool isBatchOpen = false;
    bool hasPending = false;
    FileWatchCoverage coverage;
    ScheduledTask pollTimer;
    bool isPolling = false;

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

    // Polls run while some folder has no watch.
    void setCoverage(FileWatchCoverage now)
    {
        if (now == coverage)
            return;
        coverage = std::move(now);
        if (coverage.polled.isEmpty()) {
            pollTimer.cancel();
            isPolling = false;
        } else if (!isPolling) {
            isPolling = true;
            const std::weak_ptr<MainSide> weak = self;
            pollTimer = ScheduledTask(scheduler, scheduler->every(pollInterval, &context, [weak] {
                                          if (const std::shared_ptr<MainSide> side = weak.lock())
                                              side->poll();
                                      }));
        }
    }

    void poll();
};

struct FileChangeWatcher::State {
    std::shared_ptr<platform::FileEvents> events;
    Filter filter;
    FileWatchLimits limits;
    std::weak_ptr<MainSide> main;
    std::weak_ptr<State> self;
    std::atomic<bool> isClosed{false};
    std::atomic<bool> isOverflowQueued{false};
    std::atomic<bool> isPollQueued{false};
    // On the shared queue only, apart from the roots' watches made before the first job.
    QStringList roots;
    QHash<QString, std::shared_ptr<platform::FileEvents::Watch>> folderWatches;
    QSet<QString> polled; // folders listed, followed without a watch
    // Each folder's entries as last listed (links not followed): any other stamp is a change.
    QHash<QString, QHash<QString, FileStamp>> listings;
    bool isCoverageDirty = true;
    bool hasFreedWatch = false; // a watch ended since the last poll: a polled folder may take it

    std::shared_ptr<platform::FileEvents::Watch> makeWatch(const QString& path)
    {
        if (folderWatches.size() >= limits.maximumWatchCount)
            return nullptr;
        const std::weak_ptr<State> weak = self;
        std::unique_ptr<platform::FileEvents::Watch> watch =
            events->watchFolderAndEntries(path, [weak](const platform::FileEvents::Event& event) {
                const std::shared_ptr<State> state = weak.lock();
                if (!state || state->isClosed.load())
                    return;
                // Every watch hears of a loss; one listing of the whole tree answers them all.
                if (event.isOverflow && state->isOverflowQueued.exchange(true))
                    return;
                sharedQueue().async([weak, event] {
                    const std::shared_ptr<State> s = weak.lock();
                    if (!s || s->isClosed.load())
                        return;
                    if (event.isOverflow)
                        s->handleOverflow();
                    else
                        s->handle(event.path, event.isGone);
                });
            });
        return std::shared_ptr<platform::FileEvents::Watch>(std::move(watch));
    }

    bool isFollowed(const QString& folder) const { return folderWatches.contains(folder) || polled.contains(folder); }

    // A watch when one is left and the backend grants it, else a place among the polled.
    void follow(const QString& folder)
    {
        if (folderWatches.contains(folder))
            return;
        if (std::shared_ptr<platform::FileEvents::Watch> watch = makeWatch(folder)) {
            folderWatches.insert(folder, std::move(watch));
            polled.remove(folder);
            isCoverageDirty = true;
        } else if (!polled.contains(folder)) {
            polled.insert(folder);
            isCoverageDirty = true;
        }
    }

    // Lists the folder and follows what is new in it (whole new subtrees included); the paths
    // that appeared, vanished or changed since the last listing go to `changes`.
    void scan(const QString& folder, QStringList* changes)
    {
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                         QDir::Name);
        QHash<QString, FileStamp> listing;
        for (const QString& name : names) {
            if (const std::optional<FileStamp> stamp = FileStamp::ofEntry(fileChangeChild(folder, name)))
                listing.insert(name, *stamp);
        }
        const QHash<QString, FileStamp> before = listings.value(folder);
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
            if (old != before.constEnd() && old->isFolder() != found->isFolder())
                forget(path);
            if (!found->isFolder())
                continue;
            // A folder seen for the first time is read whole: what was written into it before
            // it was followed counts as changed. A followed one answers for itself.
            const bool isKnown = listings.contains(path) && isFollowed(path);
            follow(path);
            if (!isKnown)
                scan(path, changes);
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

    // Drops the watches, polls and listings of a path and everything below it; what was known
    // below it goes to `changes`, as removed.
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
        const auto isGoing = [&path](const QString& key) { return key == path || fileChangeIsBelow(key, path); };
        for (auto it = folderWatches.begin(); it != folderWatches.end();) {
            if (isGoing(it.key())) {
                it = folderWatches.erase(it);
                isCoverageDirty = true;
                hasFreedWatch = true;
            } else {
                ++it;
            }
        }
        for (auto it = polled.begin(); it != polled.end();) {
            if (isGoing(*it)) {
                it = polled.erase(it);
                isCoverageDirty = true;
            } else {
                ++it;
            }
        }
        for (auto it = listings.begin(); it != listings.end();) {
            if (isGoing(it.key()))
                it = listings.erase(it);
            else
                ++it;
        }
    }

    void handle(const QString& folder, bool isGone)
    {
        QStringList changes;
        if (isGone) {
            changes.append(folder);
            forget(folder, &changes);
        } else if (folderWatches.contains(folder)) {
            scan(folder, &changes);
        }
        finish(changes);
    }

    // Events were lost: every root counts as changed, and listing every folder again finds what
    // they hold now (new folders followed, vanished ones dropped).
    void handleOverflow()
    {
        isOverflowQueued.store(false);
        QStringList changes = roots;
        rescan(listings.keys(), &changes);
        finish(changes);
    }

    // Folders without a watch are listed again; watches freed meanwhile go to them first.
    void poll()
    {
        QStringList folders(polled.begin(), polled.end());
        std::sort(folders.begin(), folders.end());
        if (std::exchange(hasFreedWatch, false)) {
            for (const QString& folder : std::as_const(folders)) {
                if (folderWatches.size() >= limits.maximumWatchCount)
                    break;
                follow(folder);
            }
        }
        QStringList changes;
        rescan(folders, &changes);
        finish(changes);
    }

    // Lists the folders still followed, in path order.
    void rescan(QStringList folders, QStringList* changes)
    {
        std::sort(folders.begin(), folders.end());
        for (const QString& folder : std::as_const(folders)) {
            if (listings.contains(folder) && isFollowed(folder))
                scan(folder, changes);
        }
    }

    void finish(const QStringList& changes)
    {
        publishCoverage();
        for (const QString& changed : changes) {
            if (filter(changed)) {
                report();
                return;
            }
        }
    }

    FileWatchCoverage currentCoverage() const
    {
        FileWatchCoverage coverage;
        coverage.watched = folderWatches.keys();
        coverage.polled = QStringList(polled.begin(), polled.end());
        std::sort(coverage.watched.begin(), coverage.watched.end());
        std::sort(coverage.polled.begin(), coverage.polled.end());
        return coverage;
    }

    void publishCoverage()
    {
        if (!isCoverageDirty)
            return;
        isCoverageDirty = false;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        const std::weak_ptr<MainSide> weakMain = main;
        QMetaObject::invokeMethod(
            app,
            [weakMain, coverage = currentCoverage()]() mutable {
                if (const std::shared_ptr<MainSide> side = weakMain.lock())
                    side->setCoverage(std::move(coverage));
            },
            Qt::QueuedConnection);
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

void FileChangeWatcher::MainSide::poll()
{
    const std::shared_ptr<State> s = state.lock();
    // One poll at a time: a slow listing is not queued again behind itself.
    if (!s || s->isClosed.load() || s->isPollQueued.exchange(true))
        return;
    sharedQueue().async([s] {
        s->isPollQueued.store(false);
        if (!s->isClosed.load())
            s->poll();
    });
}

SerialQueue& FileChangeWatcher::sharedQueue()
{
    static SerialQueue queue(QStringLiteral("Quaymark.FileChangeWatcher"));
    return queue;
}

std::unique_ptr<FileChangeWatcher> FileChangeWatcher::create(std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler,
                                                             const QStringList& roots, Filter filter,
                                                             std::function<void()> onChange, FileWatchLimits limits)
{
    if (!events || !filter || roots.isEmpty())
        return nullptr;
    auto main = std::make_shared<MainSide>();
    main->scheduler = &scheduler;
    main->onChange = std::move(onChange);
    main->self = main;
    main->pollInterval = std::max(limits.pollInterval, Duration(1));
    auto state = std::make_shared<State>();
    state->events = std::move(events);
    state->filter = std::move(filter);
    state->limits = limits;
    state->main = main;
    state->self = state;
    main->state = state;
    for (const QString& root : roots) {
        const QString path = QDir::cleanPath(QDir(root).absolutePath());
        if (state->roots.contains(path) || !QFileInfo(path).isDir())
            continue;
        state->follow(path);
        state->roots.append(path);
    }
    if (state->folderWatches.isEmpty())
        return nullptr;
    main->setCoverage(state->currentCoverage());
    sharedQueue().async([state] {
        if (state->isClosed.load())
            return;
        for (const QString& root : std::as_const(state->roots))
            state->scan(root, nullptr);
        state->publishCoverage();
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
        state->polled.clear();
        state->listings.clear();
    });
}

const FileWatchCoverage& FileChangeWatcher::coverage() const
{
    return m_main->coverage;
}

QStringList FileChangeWatcher::watchedPaths() const
{
    SerialQueue& queue = sharedQueue();
    queue.waitUntilIdle();
    QStringList paths = queue.submit([state = m_state] { return QStringList(state->folderWatches.keys()); }).result();
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace quaymark
