#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconLoader.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class SerialQueue;

// The application library's icons: the memory cache, the queue of icons still wanted and its
// order, and one loader at a time that takes them off the main thread, in batches, publishing
// each batch on the main thread unless a catalogue refresh moved the generation on.
//
// The catalogue service calls: catalogueRefreshStarted() when a refresh starts;
// catalogueRefreshFinished(published) when its scan ends, giving the icons to keep; then, with the
// new list, preloadIcons(); requestIcon() when a view wants an icon now; removeIcons() after an
// uninstall. It applies iconsLoaded() to its published list (ApplicationIconPreloadPolicy::applying).
// Lives on the main thread; every public operation is for the main thread.
class ApplicationLibraryIcons final : public QObject {
    Q_OBJECT

public:
    static constexpr int kBatchSize = 24;
    // Icons held in memory (128 × 128 pixels, 64 KiB each); the least recently used go first.
    static constexpr int kMemoryIconLimit = 1500;
    // Icons waiting to load at most; preloading stops there, the rest load when asked for.
    static constexpr int kPendingTargetLimit = kMemoryIconLimit;
    // Past this length the order list is compacted to the ids still pending.
    static constexpr int kMaximumOrderLength = 4 * kPendingTargetLimit;
    static constexpr Duration kPauseAfterRenderedIcon = Duration(20);
    static constexpr Duration kPauseAfterRenderedBatch = Duration(450);
    static constexpr Duration kPauseAfterCachedBatch = Duration(30);

    // Runs a job off the main thread; jobs run one at a time, in order.
    using Executor = std::function<void(std::function<void()>)>;

    // Without an executor the jobs run on a serial queue of its own, drained before it goes.
    ApplicationLibraryIcons(std::shared_ptr<ApplicationIconLoader> loader, Scheduler& scheduler,
                            Executor executor = {}, QObject* parent = nullptr);
    ~ApplicationLibraryIcons() override;

    // A refresh starts: the generation moves on, the loader stops, the queue empties (what it held
    // is queued again after a followed change).
    void catalogueRefreshStarted();
    // The scan ended: the icons of the list still published, to give the new list; the memory
    // cache empties (the new list is queued again, mostly served from the disk cache).
    QHash<QString, QImage> catalogueRefreshFinished(const QList<LaunchpadAppInfo>& published);
    // A scan that followed a change ended: only the icons of the applications whose entries it
    // read anew (`changedIDs`) and of those it no longer lists (`gone`) leave the memory cache; of
    // the rows it changed (`changedRows`, rows of `published`) the icons not in memory are queued
    // as preloadIcons queues them, after what the queue held before the refresh, and the disk cache
    // is told the applications that came and went alone.
    void catalogueChangeFollowed(const QList<LaunchpadAppInfo>& published, const QList<LaunchpadAppInfo>& changedRows,
                                 const QSet<QString>& changedIDs, const QList<LaunchpadAppInfo>& gone);
    // Queues the icons of the applications not in memory, in preload order, and starts the loader.
    // With the whole catalogue, the disk cache keeps only its applications.
    void preloadIcons(const QList<LaunchpadAppInfo>& apps);
    // The icon when it is in memory; otherwise it is queued to load next and none is returned.
    std::optional<QImage> requestIcon(const QString& id, const QUrl& appURL);
    // Uninstalled applications leave the memory cache.
    void removeIcons(const QStringList& ids);

    // The loader's steps (public for the tests that drive them).
    std::optional<LaunchpadIconTarget> nextIconTarget(quint64 generation);
    void applyIcons(const QList<LoadedLaunchpadIcon>& icons, quint64 generation);
    void finishIconLoad(const QList<LoadedLaunchpadIcon>& batch, quint64 generation);
    void startIconLoadTaskIfNeeded();

    quint64 iconLoadGeneration() const { return m_iconLoadGeneration; }
    bool isLoading() const { return m_iconLoadTask != nullptr; }
    int pendingCount() const { return int(m_pendingIconTargets.size()); }
    // The ids still to take, in order.
    QStringList pendingOrder() const;
    int cachedIconCount() const { return int(m_iconCache.size()); }
    bool hasCachedIcon(const QString& id) const { return m_iconCache.contains(id); }

Q_SIGNALS:
    // A batch loaded: icons by id, and the ids whose icons left the memory cache to make room.
    void iconsLoaded(const QHash<QString, QImage>& icons, const QStringList& evictedIDs);

private:
    struct IconLoadRun;
    struct CachedIcon {
        QImage icon;
        quint64 lastUse = 0;
    };

    void step(const std::shared_ptr<IconLoadRun>& run);
    void loaded(const std::shared_ptr<IconLoadRun>& run, const QString& id, const ApplicationIconLoadResult& result);
    void pauseThenStep(const std::shared_ptr<IconLoadRun>& run, Duration pause);
    void enqueue(const QString& id, const QUrl& appURL, bool first);
    void compactOrder();
    QStringList evictBeyondLimit(const QSet<QString>& keep);
    void cancelRun();
    void retainCatalogueIfChanged();
    void enqueueMissing(const QList<LaunchpadAppInfo>& apps, QList<QUrl>* unretained);
    void startLoadingOrRetain();

    std::shared_ptr<ApplicationIconLoader> m_loader;
    Scheduler& m_scheduler;
    Executor m_executor;

    std::shared_ptr<IconLoadRun> m_iconLoadTask;
    ScheduledTask m_pause;
    QHash<QString, CachedIcon> m_iconCache;
    quint64 m_useClock = 0;
    QHash<QString, QUrl> m_pendingIconTargets;
    QStringList m_pendingIconTargetOrder;
    qsizetype m_pendingIconTargetIndex = 0;
    // What the queue held when the refresh under way started, in its order.
    QList<LaunchpadIconTarget> m_pendingBeforeRefresh;
    quint64 m_iconLoadGeneration = 0;
    QSet<QUrl> m_retainedURLs;
    std::optional<QList<QUrl>> m_catalogueToRetain;
    // What came and went since the catalogue was last told, for a loader told it before.
    QSet<QUrl> m_retainAdded;
    QSet<QUrl> m_retainRemoved;

    // Last: destroyed first, so its jobs finish while this object still takes their results.
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace quaymark
