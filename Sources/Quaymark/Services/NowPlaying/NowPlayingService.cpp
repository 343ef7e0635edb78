#include "Services/NowPlaying/NowPlayingService.hpp"

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Services/NowPlaying/NowPlayingItemMerger.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <atomic>
#include <mutex>

namespace quaymark {

namespace {

const QString plainReadArgument = QStringLiteral("allowedBrowsers=");
// The video site whose thumbnails the artwork loader derives from the page address.
const QString videoSiteHostLabel = QStringLiteral("youtube");

bool isBrowserTabID(const QString& id)
{
    return id.startsWith(QLatin1String("chrome-tab:")) || id.startsWith(QLatin1String("browser-tab:"));
}

// The tab identifier of a Google Chrome tab item; none for every other item.
std::optional<QString> chromeTabID(const QString& id)
{
    if (!id.startsWith(QLatin1String("chrome-tab:")))
        return std::nullopt;
    const QStringList pieces = id.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? std::nullopt : std::optional(pieces.last());
}

} // namespace

struct NowPlayingService::Core {
    enum class Queue { service, browser, command };

    Lanes lanes;
    std::shared_ptr<platform::MediaRemote> mediaRemote;
    Scheduler* scheduler = nullptr;
    std::atomic<bool> alive{true};

    std::mutex queueLock;
    std::unique_ptr<SerialQueue> serviceQueue;
    std::unique_ptr<SerialQueue> browserQueue;
    std::unique_ptr<SerialQueue> commandQueue;

    // Service queue only.
    Items lastItems;
    qint64 artworkRefreshGeneration = 0;
    std::optional<Items> lastSystemItems;
    QSet<QString> closedChromeTabIDs;

    // False when the queue has stopped (the service is going).
    bool post(Queue queue, std::function<void()> job)
    {
        std::lock_guard lock(queueLock);
        SerialQueue* target = queue == Queue::service ? serviceQueue.get()
                              : queue == Queue::browser ? browserQueue.get()
                                                        : commandQueue.get();
        if (!target)
            return false;
        target->async(std::move(job));
        return true;
    }

    NowPlayingAllowedBrowsers allowedBrowsers() const
    {
        return lanes.allowedBrowsers ? lanes.allowedBrowsers() : NowPlayingAllowedBrowsers::knownChromiumBrowsers();
    }

    std::optional<Items> readLane(const QStringList& arguments) const
    {
        return lanes.system ? lanes.system(arguments) : std::nullopt;
    }

    bool isForgotten(const NowPlayingInfo& item) const
    {
        const std::optional<QString> tab = chromeTabID(item.id);
        return tab && closedChromeTabIDs.contains(*tab);
    }

    Items store(const Items& items)
    {
        Items kept;
        kept.reserve(items.size());
        for (const NowPlayingInfo& item : items)
            if (!isForgotten(item))
                kept.append(item);
        lastItems = kept;
        return kept;
    }

    // The fresh system items followed by the stored items that belong to a browser; the probe's
    // entries of a browser that has stored items stay out.
    Items withKeptBrowserItems(const Items& systemItems, const NowPlayingAllowedBrowsers& browsers) const
    {
        Items kept;
        QSet<QString> occupied;
        for (const NowPlayingInfo& item : lastItems) {
            if (const auto browser = browserBundleIdentifier(item, browsers.bundleIdentifiersByName)) {
                kept.append(item);
                occupied.insert(*browser);
            }
        }
        Items combined;
        for (const NowPlayingInfo& item : systemItems) {
            const auto browser = browserBundleIdentifier(item, browsers.bundleIdentifiersByName);
            if (!browser || !occupied.contains(*browser))
                combined.append(item);
        }
        combined.append(kept);
        return NowPlayingItemMerger::merged(combined);
    }

    void readSystemPlayers(const NowPlayingAllowedBrowsers& browsers, const Report& completion)
    {
        lastSystemItems = readLane({plainReadArgument});
        if (!lastSystemItems)
            return;
        const Items kept = store(withKeptBrowserItems(*lastSystemItems, browsers));
        if (completion)
            completion(kept);
    }

    void finishRefresh(const std::shared_ptr<Core>& self, const ChromePlaybackSnapshot& snapshot,
                       const NowPlayingAllowedBrowsers& browsers, qint64 generation, Report artwork, const Report& completion)
    {
        const QSet<QString> replaced =
            NowPlayingSourceLane::replacementBundleIdentifiers(snapshot.sources, browsers.bundleIdentifiersByName);
        const Items systemLane = NowPlayingSourceLane::systemItems(lastSystemItems.value_or(Items{}), replaced);
        const QDateTime now = scheduler->clock().now();
        Items tabLane;
        tabLane.reserve(snapshot.sources.size());
        for (const ChromePlaybackSource& source : snapshot.sources)
            tabLane.append(tabItem(source, now));
        if (!lastSystemItems && tabLane.isEmpty() && !snapshot.isComplete) {
            if (completion)
                completion(lastItems);
            return;
        }
        Items result = NowPlayingItemMerger::merged(systemLane + tabLane);
        if (!snapshot.isComplete && tabLane.isEmpty()) {
            // A browser that did not answer keeps its previous tab items.
            Items carried;
            for (const NowPlayingInfo& item : lastItems)
                if (isBrowserTabID(item.id) || item.source.contains(QLatin1String("chrome"), Qt::CaseInsensitive))
                    carried.append(item);
            result = NowPlayingItemMerger::merged(result + carried);
        }
        const Items kept = store(result);
        if (completion)
            completion(kept);
        scheduleArtworkRefresh(self, snapshot.sources, tabLane, generation, std::move(artwork));
    }

    void scheduleArtworkRefresh(const std::shared_ptr<Core>& self, const QList<ChromePlaybackSource>& sources,
                                const Items& items, qint64 generation, Report completion)
    {
        QList<ChromePlaybackSource> candidates;
        for (qsizetype i = 0; i < std::min(sources.size(), items.size()); ++i)
            if (isArtworkCandidate(sources[i], items[i]))
                candidates.append(sources[i]);
        if (candidates.isEmpty() || !scheduler)
            return;
        // The scheduler belongs to the main thread; the step itself runs on the service queue.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, candidates, generation, completion = std::move(completion)]() mutable {
                if (!self->alive.load())
                    return;
                self->scheduler->after(std::chrono::milliseconds(artworkDelayMilliseconds), nullptr,
                                       [self, candidates, generation, completion]() {
                                           if (!self->alive.load())
                                               return;
                                           self->post(Queue::service, [self, candidates, generation, completion] {
                                               if (self->alive.load())
                                                   self->applyArtwork(candidates, generation, completion);
                                           });
                                       });
            },
            Qt::QueuedConnection);
    }

    void applyArtwork(const QList<ChromePlaybackSource>& candidates, qint64 generation, const Report& completion)
    {
        if (generation != artworkRefreshGeneration)
            return;
        Items working = lastItems;
        bool changed = false;
        for (const ChromePlaybackSource& source : candidates) {
            const std::optional<NowPlayingArtworkTarget> target =
                lanes.artworkTarget ? lanes.artworkTarget(source.artworkURL, source.url) : std::nullopt;
            if (!target)
                continue;
            QFile file(target->cacheFilePath);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = file.readAll();
            if (data.size() < minimumArtworkBytes)
                continue;
            QImage image;
            if (!image.loadFromData(data))
                continue;
            const QString id = source.id();
            for (NowPlayingInfo& item : working) {
                if (item.id != id)
                    continue;
                if (!item.artwork) {
                    item.artwork = image;
                    changed = true;
                }
                break;
            }
        }
        if (!changed)
            return;
        const Items kept = store(working);
        if (completion)
            completion(kept);
    }
};

NowPlayingService::NowPlayingService(Lanes lanes, std::shared_ptr<platform::MediaRemote> mediaRemote, Scheduler& scheduler)
    : m_core(std::make_shared<Core>())
{
    m_core->lanes = std::move(lanes);
    m_core->mediaRemote = std::move(mediaRemote);
    m_core->scheduler = &scheduler;
    m_core->serviceQueue = std::make_unique<SerialQueue>(QStringLiteral("Quaymark.NowPlayingService"));
    m_core->browserQueue = std::make_unique<SerialQueue>(QStringLiteral("Quaymark.NowPlayingService.Chrome"));
    m_core->commandQueue = std::make_unique<SerialQueue>(QStringLiteral("Quaymark.NowPlayingService.Command"));
}

NowPlayingService::~NowPlayingService()
{
    m_core->alive.store(false);
    // Each queue is taken out under the lock, so nothing can be added while it drains.
    for (auto* slot : {&m_core->serviceQueue, &m_core->browserQueue, &m_core->commandQueue}) {
        std::unique_ptr<SerialQueue> queue;
        {
            std::lock_guard lock(m_core->queueLock);
            queue = std::move(*slot);
        }
        queue.reset();
    }
    // No queue runs any more: the lanes (and what they hold) go here, on this thread.
    m_core->lanes = {};
    m_core->mediaRemote.reset();
}

void NowPlayingService::refresh(Report system, Report artwork, Report completion)
{
    const std::shared_ptr<Core> core = m_core;
    auto step2 = [core, system = std::move(system), artwork = std::move(artwork), completion]() mutable {
        if (!core->alive.load()) {
            if (completion)
                completion({});
            return;
        }
        const qint64 generation = ++core->artworkRefreshGeneration;
        const NowPlayingAllowedBrowsers browsers = core->allowedBrowsers();
        core->readSystemPlayers(browsers, system);
        auto step3 = [core, browsers, generation, artwork = std::move(artwork), completion]() mutable {
            if (!core->alive.load()) {
                if (completion)
                    completion({});
                return;
            }
            std::optional<ChromePlaybackSnapshot> read = core->lanes.browser ? core->lanes.browser(browsers.names) : std::nullopt;
            ChromePlaybackSnapshot snapshot = read.value_or(ChromePlaybackSnapshot{});
            auto step4 = [core, snapshot = std::move(snapshot), browsers, generation, artwork = std::move(artwork),
                          completion]() mutable {
                if (!core->alive.load()) {
                    if (completion)
                        completion({});
                    return;
                }
                core->finishRefresh(core, snapshot, browsers, generation, std::move(artwork), completion);
            };
            if (!core->post(Core::Queue::service, std::move(step4)) && completion)
                completion({});
        };
        if (!core->post(Core::Queue::browser, std::move(step3)) && completion)
            completion({});
    };
    if (!core->post(Core::Queue::service, std::move(step2)) && completion)
        completion({});
}

void NowPlayingService::refreshSystemPlayers(Report completion)
{
    const std::shared_ptr<Core> core = m_core;
    core->post(Core::Queue::service, [core, completion = std::move(completion)] {
        if (core->alive.load())
            core->readSystemPlayers(core->allowedBrowsers(), completion);
    });
}

void NowPlayingService::forgetClosedChromeTabs(const QSet<QString>& tabIDs)
{
    if (tabIDs.isEmpty())
        return;
    const std::shared_ptr<Core> core = m_core;
    core->post(Core::Queue::service, [core, tabIDs] {
        if (!core->alive.load())
            return;
        core->closedChromeTabIDs.unite(tabIDs);
        if (core->closedChromeTabIDs.size() > closedTabLimit)
            core->closedChromeTabIDs = tabIDs;
        Items kept;
        for (const NowPlayingInfo& item : core->lastItems)
            if (!core->isForgotten(item))
                kept.append(item);
        core->lastItems = kept;
    });
}

void NowPlayingService::sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion)
{
    const std::shared_ptr<Core> core = m_core;
    const auto* system = target.asSystemNowPlaying();
    const QString bundle = system ? system->bundleIdentifier : QString();
    const bool queued = core->post(Core::Queue::command, [core, command, bundle, completion] {
        const std::optional<platform::MediaSessionCommand> mapped = sessionCommand(command);
        const bool confirmed =
            core->alive.load() && mapped && !bundle.isEmpty() && core->mediaRemote && core->mediaRemote->send(bundle, *mapped);
        if (completion)
            completion(confirmed);
    });
    if (!queued && completion)
        completion(false);
}

void NowPlayingService::seek(double seconds, const MediaCommandTarget& target, Report completion)
{
    const std::shared_ptr<Core> core = m_core;
    const auto* system = target.asSystemNowPlaying();
    const QString bundle = system ? system->bundleIdentifier : QString();
    const bool queued = core->post(Core::Queue::service, [core, seconds, bundle, completion] {
        if (!core->alive.load()) {
            if (completion)
                completion({});
            return;
        }
        Items result = core->lastItems;
        if (!bundle.isEmpty() && core->mediaRemote && core->mediaRemote->seek(bundle, seconds > 0 ? seconds : 0)) {
            // The browser players stay: the fresh list is merged with them as a system read is.
            if (const std::optional<Items> read = core->readLane({plainReadArgument}))
                result = core->store(core->withKeptBrowserItems(*read, core->allowedBrowsers()));
        }
        if (completion)
            completion(result);
    });
    if (!queued && completion)
        completion({});
}

void NowPlayingService::setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion)
{
    const std::shared_ptr<Core> core = m_core;
    const auto* system = target.asSystemNowPlaying();
    const QString bundle = system ? system->bundleIdentifier : QString();
    const bool queued = core->post(Core::Queue::service, [core, mode, bundle, completion] {
        if (!core->alive.load()) {
            if (completion)
                completion({});
            return;
        }
        Items result = core->lastItems;
        if (!bundle.isEmpty()) {
            const QStringList arguments{QStringLiteral("playbackMode"), modeWord(mode),
                                        QStringLiteral("system-player:") + bundle, plainReadArgument};
            if (const std::optional<Items> read = core->readLane(arguments))
                result = core->store(core->withKeptBrowserItems(*read, core->allowedBrowsers()));
        }
        if (completion)
            completion(result);
    });
    if (!queued && completion)
        completion({});
}

NowPlayingInfo NowPlayingService::tabItem(const ChromePlaybackSource& source, const QDateTime& now)
{
    NowPlayingInfo item;
    item.id = source.id();
    item.title = source.title;
    item.subtitle = source.subtitle;
    item.source = source.browserName;
    if (!source.url.isEmpty())
        item.sourceURL = source.url;
    item.duration = source.duration > 0 ? source.duration : 0;
    item.elapsed = std::max(0.0, item.duration > 0 ? std::min(source.elapsed, item.duration) : source.elapsed);
    item.elapsedSampledAt = now;
    item.isPlaying = source.isPlaying;
    item.playbackRate = source.isPlaying ? 1 : 0;
    item.commandTarget = MediaCommandTarget::chromeTab(source.browserName, source.windowID, source.tabID);
    return item;
}

std::optional<QString> NowPlayingService::browserBundleIdentifier(const NowPlayingInfo& item, const QHash<QString, QString>& byName)
{
    if (const auto* tab = item.commandTarget.asChromeTab()) {
        const auto found = byName.constFind(tab->browserName.toLower());
        return found == byName.constEnd() ? std::nullopt : std::optional(found->toLower());
    }
    if (const auto* system = item.commandTarget.asSystemNowPlaying()) {
        const QString bundle = system->bundleIdentifier.toLower();
        for (const QString& value : byName)
            if (value.toLower() == bundle)
                return bundle;
        return std::nullopt;
    }
    const auto found = byName.constFind(item.source.toLower());
    return found == byName.constEnd() ? std::nullopt : std::optional(found->toLower());
}

bool NowPlayingService::isArtworkCandidate(const ChromePlaybackSource& source, const NowPlayingInfo& item)
{
    if (item.artwork)
        return false;
    return source.artworkURL.has_value() || source.url.host().toLower().contains(videoSiteHostLabel);
}

QString NowPlayingService::modeWord(PlayerPlaybackMode mode)
{
    switch (mode) {
    case PlayerPlaybackMode::off:
        return QStringLiteral("off");
    case PlayerPlaybackMode::singleLoop:
        return QStringLiteral("singleLoop");
    case PlayerPlaybackMode::listLoop:
        return QStringLiteral("listLoop");
    case PlayerPlaybackMode::listShuffle:
        return QStringLiteral("listShuffle");
    }
    return QStringLiteral("off");
}

std::optional<platform::MediaSessionCommand> NowPlayingService::sessionCommand(MediaCommand command)
{
    switch (command) {
    case MediaCommand::togglePlayPause:
        return platform::MediaSessionCommand::togglePlayPause;
    case MediaCommand::nextTrack:
        return platform::MediaSessionCommand::nextTrack;
    case MediaCommand::previousTrack:
        return platform::MediaSessionCommand::previousTrack;
    case MediaCommand::skipForward:
        return platform::MediaSessionCommand::skipForward;
    case MediaCommand::skipBackward:
        return platform::MediaSessionCommand::skipBackward;
    case MediaCommand::cyclePlaybackMode:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quaymark
