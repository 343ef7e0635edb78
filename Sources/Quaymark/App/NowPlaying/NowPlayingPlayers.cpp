#include "App/NowPlaying/NowPlayingPlayers.hpp"

#include "App/NowPlaying/MediaSessionPlayers.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Media/AudioActivity.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Services/NowPlaying/AudioOutputActivityMonitor.hpp"
#include "Services/NowPlaying/NowPlayingSourceLane.hpp"

#include <QCoreApplication>

namespace quaymark {

namespace {

std::optional<platform::MediaSessionMode> sessionMode(const QString& word)
{
    if (word == QLatin1String("off"))
        return platform::MediaSessionMode::off;
    if (word == QLatin1String("singleLoop"))
        return platform::MediaSessionMode::singleLoop;
    if (word == QLatin1String("listLoop"))
        return platform::MediaSessionMode::listLoop;
    if (word == QLatin1String("listShuffle"))
        return platform::MediaSessionMode::listShuffle;
    return std::nullopt;
}

// The browsers among the given names that run now, by their bundle identifiers.
template <typename Names>
QStringList runningBrowsers(const QStringList& browsers, Names& names)
{
    static const NowPlayingAllowedBrowsers known = NowPlayingAllowedBrowsers::knownChromiumBrowsers();
    QStringList running;
    std::lock_guard lock(names.lock);
    for (const QString& browser : browsers) {
        const QString bundle = known.bundleIdentifiersByName.value(browser.toLower());
        // A browser this table does not know is asked as before.
        if (bundle.isEmpty() || names.names.byBundle.contains(bundle.toLower()))
            running.append(browser);
    }
    return running;
}

} // namespace

NowPlayingPlayers::NowPlayingPlayers(Options options)
    : m_audioActivity(std::move(options.audioActivity))
    , m_sessions(std::make_shared<MediaSessionPlayers>(options.mediaRemote, options.workspace, *options.scheduler))
{
    NowPlayingService::Lanes lanes;
    if (options.systemLane) {
        m_ownSystemLane = false;
        lanes.system = std::move(options.systemLane);
    } else {
        // The desktop's media sessions answer the system lane; a mode request sets the session's
        // repeat and shuffle first, as the media probe does.
        lanes.system = [sessions = m_sessions, names = m_names, mediaRemote = options.mediaRemote](
                           const QStringList& arguments) -> std::optional<QList<NowPlayingInfo>> {
            const QString playerPrefix = QStringLiteral("system-player:");
            if (arguments.size() >= 3 && arguments[0] == QLatin1String("playbackMode") && arguments[2].startsWith(playerPrefix)) {
                const std::optional<platform::MediaSessionMode> mode = sessionMode(arguments[1]);
                if (!mode || !mediaRemote || !mediaRemote->setMode(arguments[2].mid(playerPrefix.size()), *mode))
                    return std::nullopt;
            }
            MediaSessionPlayers::RunningNames running;
            {
                std::lock_guard lock(names->lock);
                running = names->names;
            }
            return sessions->readSystemLane(running);
        };
    }
    if (options.probe)
        m_sessions->useProbeRoutes(std::move(*options.probe));
    if (options.browserLane)
        lanes.browser = [lane = std::move(options.browserLane), names = m_names,
                         reads = m_browserLaneReads](const QStringList& browsers) -> std::optional<ChromePlaybackSnapshot> {
            const QStringList running = runningBrowsers(browsers, *names);
            if (running.isEmpty())
                return ChromePlaybackSnapshot{{}, true};
            ++*reads;
            return lane(running);
        };
    lanes.artworkTarget = std::move(options.artworkTarget);
    m_service = std::make_unique<NowPlayingService>(std::move(lanes), options.mediaRemote, *options.scheduler);
}

NowPlayingPlayers::~NowPlayingPlayers()
{
    m_alive->store(false);
    m_audioMonitor.reset();
    m_service.reset();
}

void NowPlayingPlayers::updateRunningNames()
{
    MediaSessionPlayers::RunningNames names = m_sessions->runningNames();
    std::lock_guard lock(m_names->lock);
    m_names->names = std::move(names);
}

template <typename Result>
std::function<void(const Result&)> NowPlayingPlayers::onMainThread(std::function<void(Result)> completion)
{
    if (!completion)
        return {};
    // Called on the service's queues: only the shared flag is read there, never this object.
    return [alive = m_alive, reports = m_reports, completion](const Result& result) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, reports, completion, result] {
                if (!alive->load())
                    return;
                ++*reports;
                completion(result);
            },
            Qt::QueuedConnection);
    };
}

void NowPlayingPlayers::refresh(Report system, Report artwork, Report final)
{
    updateRunningNames();
    m_service->refresh(onMainThread<QList<NowPlayingInfo>>(std::move(system)),
                       onMainThread<QList<NowPlayingInfo>>(std::move(artwork)),
                       onMainThread<QList<NowPlayingInfo>>(std::move(final)));
}

void NowPlayingPlayers::refreshSystemPlayers(Report completion)
{
    updateRunningNames();
    m_service->refreshSystemPlayers(onMainThread<QList<NowPlayingInfo>>(std::move(completion)));
}

bool NowPlayingPlayers::announcesSystemChanges() const
{
    return m_ownSystemLane && m_sessions->announcesSystemChanges();
}

void NowPlayingPlayers::setSystemChangeHandler(std::function<void()> handler)
{
    m_sessions->setSystemChangeHandler(std::move(handler));
}

void NowPlayingPlayers::forgetClosedChromeTabs(const QSet<QString>& tabIDs)
{
    m_service->forgetClosedChromeTabs(tabIDs);
}

void NowPlayingPlayers::startAudioOutputMonitor(std::function<void()> onChange)
{
    if (m_audioMonitor || !m_audioActivity)
        return;
    m_audioMonitor = std::make_unique<AudioOutputActivityMonitor>(
        m_audioActivity, [alive = m_alive, onChange = std::move(onChange)](bool) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, onChange] {
                    if (alive->load() && onChange)
                        onChange();
                },
                Qt::QueuedConnection);
        });
    m_audioMonitor->start();
}

void NowPlayingPlayers::sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion)
{
    m_service->sendOnly(command, target, onMainThread<bool>(std::move(completion)));
}

void NowPlayingPlayers::seek(double seconds, const MediaCommandTarget& target, Report completion)
{
    updateRunningNames();
    m_service->seek(seconds, target, onMainThread<QList<NowPlayingInfo>>(std::move(completion)));
}

void NowPlayingPlayers::setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion)
{
    updateRunningNames();
    m_service->setPlaybackMode(mode, target, onMainThread<QList<NowPlayingInfo>>(std::move(completion)));
}

QSet<QString> NowPlayingPlayers::audibleGenericTabIDs(const QList<NowPlayingInfo>& playing, const QList<GenericTabInfo>& tabs) const
{
    return m_sessions->audibleGenericTabIDs(playing, tabs);
}

bool NowPlayingPlayers::isAudibleGenericBrowserSession(const NowPlayingInfo& item) const
{
    return m_sessions->isAudibleGenericBrowserSession(item);
}

std::optional<QString> NowPlayingPlayers::frontID(const QList<NowPlayingInfo>& previous, const QList<NowPlayingInfo>& items,
                                                  const std::optional<QString>& currentFront) const
{
    return m_sessions->frontID(previous, items, currentFront);
}

} // namespace quaymark
