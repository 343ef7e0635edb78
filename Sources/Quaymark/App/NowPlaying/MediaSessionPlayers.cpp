#include "App/NowPlaying/MediaSessionPlayers.hpp"

#include "Services/NowPlaying/ChromePlaybackTabAudio.hpp"
#include "Services/NowPlaying/MediaProbeServer.hpp"
#include "Services/NowPlaying/NowPlayingService.hpp"
#include "Stores/NowPlaying/PlayerSourceIdentity.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"

#include "Platform/Media/MediaRemote.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <algorithm>

namespace quaymark {

namespace {

platform::MediaSessionMode sessionMode(PlayerPlaybackMode mode)
{
    switch (mode) {
    case PlayerPlaybackMode::off:
        return platform::MediaSessionMode::off;
    case PlayerPlaybackMode::singleLoop:
        return platform::MediaSessionMode::singleLoop;
    case PlayerPlaybackMode::listLoop:
        return platform::MediaSessionMode::listLoop;
    case PlayerPlaybackMode::listShuffle:
        return platform::MediaSessionMode::listShuffle;
    }
    return platform::MediaSessionMode::off;
}

PlayerPlaybackMode playerMode(platform::MediaSessionMode mode)
{
    switch (mode) {
    case platform::MediaSessionMode::off:
        return PlayerPlaybackMode::off;
    case platform::MediaSessionMode::singleLoop:
        return PlayerPlaybackMode::singleLoop;
    case platform::MediaSessionMode::listLoop:
        return PlayerPlaybackMode::listLoop;
    case platform::MediaSessionMode::listShuffle:
        return PlayerPlaybackMode::listShuffle;
    }
    return PlayerPlaybackMode::off;
}

// The parent of a process as its stat line gives it (the field after the name, which may hold
// spaces and parentheses); 0 when it cannot be read.
qint64 parentProcess(qint64 processID)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processID));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// A browser's player runs in its main process or in one of that process's children.
constexpr int parentSteps = 8;

} // namespace

QString MediaSessionPlayers::RunningNames::bundleOfProcess(qint64 processID) const
{
    for (int step = 0; step <= parentSteps && processID > 1; ++step) {
        if (const auto found = bundleByProcess.constFind(processID); found != bundleByProcess.constEnd())
            return *found;
        processID = parentProcess(processID);
    }
    return {};
}

MediaSessionPlayers::MediaSessionPlayers(std::shared_ptr<platform::MediaRemote> mediaRemote,
                                         std::shared_ptr<platform::Workspace> workspace, Scheduler& scheduler)
    : m_mediaRemote(std::move(mediaRemote))
    , m_workspace(std::move(workspace))
    , m_scheduler(scheduler)
    , m_clock(scheduler.clock())
    // Its own thread: a probe waits on the probe's answer.
    , m_serviceQueue(std::make_shared<SerialQueue>(QStringLiteral("Quaymark.NowPlaying.Service"), SerialQueue::Kind::dedicated))
    , m_commandQueue(std::make_shared<SerialQueue>(QStringLiteral("Quaymark.NowPlaying.Command")))
{
}

MediaSessionPlayers::~MediaSessionPlayers()
{
    QObject::disconnect(m_changeConnection);
    m_alive->store(false);
    // The probe children go first, on the queue that owns them.
    m_serviceQueue->submit([this] { m_routes.reset(); }).waitForFinished();
    // The queues finish what they hold before they stop; their answers go nowhere.
    m_commandQueue.reset();
    m_serviceQueue.reset();
}

template <typename Result>
void MediaSessionPlayers::deliver(std::function<void(Result)> completion, Result result)
{
    // Called on the queues' threads: only the shared flag is touched here, never this object.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = m_alive, completion = std::move(completion), result = std::move(result)] {
            if (alive->load() && completion)
                completion(result);
        },
        Qt::QueuedConnection);
}

MediaSessionPlayers::RunningNames MediaSessionPlayers::runningNames() const
{
    RunningNames running;
    if (m_workspace) {
        for (const platform::RunningApplication& app : m_workspace->runningApplications()) {
            if (app.bundleIdentifier.isEmpty())
                continue;
            running.byBundle.insert(app.bundleIdentifier.toLower(), app.name);
            if (app.pid > 0)
                running.bundleByProcess.insert(app.pid, app.bundleIdentifier);
        }
    }
    return running;
}

QList<NowPlayingInfo> MediaSessionPlayers::readItems(const RunningNames& running) const
{
    if (!m_mediaRemote)
        return {};
    const QDateTime now = m_clock.now();
    QList<NowPlayingInfo> items;
    for (const platform::MediaSession& session : m_mediaRemote->sessions()) {
        auto name = running.byBundle.constFind(session.bundleIdentifier.toLower());
        QString host;
        if (name == running.byBundle.constEnd() && session.processID > 0) {
            // An entry no running application has (a sandboxed browser's): its process tells.
            host = running.bundleOfProcess(session.processID);
            name = running.byBundle.constFind(host.toLower());
        }
        if (name == running.byBundle.constEnd())
            continue; // the player has quit
        NowPlayingInfo item;
        item.hostBrowserBundleIdentifier = host;
        item.id = NowPlayingIDs::app(session.bundleIdentifier);
        item.title = session.title;
        item.subtitle = session.artist;
        if (const QUrl url(session.url); !session.url.isEmpty() && url.isValid())
            item.sourceURL = url;
        item.source = name->isEmpty() ? session.bundleIdentifier : *name;
        item.duration = session.duration;
        item.elapsed = session.elapsed;
        item.elapsedSampledAt = now;
        item.isPlaying = session.isPlaying;
        item.playbackRate = session.isPlaying ? (session.playbackRate > 0 ? session.playbackRate : 1) : 0;
        item.playbackMode = playerMode(session.mode);
        item.supportsListLoop = session.supportsListLoop;
        item.supportsListShuffle = session.supportsListShuffle;
        item.isSystemPrimary = session.isPrimary;
        item.commandTarget = MediaCommandTarget::systemNowPlaying(session.bundleIdentifier);
        items.append(item);
    }
    return items;
}

void MediaSessionPlayers::useProbeRoutes(NowPlayingProbeRoutes::Options options)
{
    m_probeReadsSessionFile = std::any_of(options.environment.begin(), options.environment.end(), [](const auto& variable) {
        return variable.first == "QUAYMARK_MEDIA_SESSIONS" && !variable.second.isNull();
    });
    // Event lines arrive on the service queue; the handler runs on the main thread.
    options.onSystemChange = [alive = m_alive, change = m_systemChange] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, change] {
                if (alive->load() && *change)
                    (*change)();
            },
            Qt::QueuedConnection);
    };
    m_serviceQueue->async([this, options = std::move(options)]() mutable {
        m_routes = std::make_unique<NowPlayingProbeRoutes>(std::move(options), m_serviceQueue, m_clock);
    });
    // A probe child is stopped once its idle time has passed since the last request.
    m_checksIdleProbes = true;
}

void MediaSessionPlayers::armIdleCheck()
{
    if (!m_checksIdleProbes)
        return;
    // A new request moves the check on: the one armed before is dropped.
    m_idleCheck = ScheduledTask(&m_scheduler, m_scheduler.after(probeIdleCheckDelay, this, [this] {
        m_serviceQueue->async([this] {
            if (m_routes && m_routes->stopIdleServers())
                armIdleCheckFromQueue();
        });
    }));
}

void MediaSessionPlayers::armIdleCheckFromQueue()
{
    QMetaObject::invokeMethod(this, [this] { armIdleCheck(); }, Qt::QueuedConnection);
}

QList<NowPlayingInfo> MediaSessionPlayers::withLiveState(QList<NowPlayingInfo> probed, const RunningNames& running) const
{
    if (!m_mediaRemote)
        return probed;
    const QList<platform::MediaSession> sessions = m_mediaRemote->sessions();
    const QDateTime now = m_clock.now();
    for (NowPlayingInfo& item : probed) {
        const auto* target = item.commandTarget.asSystemNowPlaying();
        if (!target)
            continue;
        const auto live = std::find_if(sessions.begin(), sessions.end(), [&](const platform::MediaSession& session) {
            return session.bundleIdentifier.compare(target->bundleIdentifier.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (live == sessions.end())
            continue;
        if (!running.byBundle.contains(live->bundleIdentifier.toLower()) && live->processID > 0)
            item.hostBrowserBundleIdentifier = running.bundleOfProcess(live->processID);
        // The commands go to this session, so its state is the one they change.
        item.isPlaying = live->isPlaying;
        item.elapsed = live->elapsed;
        item.elapsedSampledAt = now;
        item.playbackRate = live->isPlaying ? (live->playbackRate > 0 ? live->playbackRate : 1) : 0;
        item.playbackMode = playerMode(live->mode);
    }
    return probed;
}

QList<NowPlayingInfo> MediaSessionPlayers::readSystemPlayers(const RunningNames& running)
{
    if (m_routes) {
        std::optional<QList<NowPlayingInfo>> probed = m_routes->probeItems({QStringLiteral("allowedBrowsers=")});
        armIdleCheckFromQueue();
        if (probed)
            return withLiveState(std::move(*probed), running);
    }
    return readItems(running);
}

QList<NowPlayingInfo> MediaSessionPlayers::readSystemLane(const RunningNames& running)
{
    // The service's read waits for this one anyway: it runs on the waiting thread when it can.
    return m_serviceQueue->sync([this, &running] { return readSystemPlayers(running); });
}

void MediaSessionPlayers::refresh(Report system, Report artwork, Report final)
{
    Q_UNUSED(artwork) // the sessions carry no artwork to load afterwards
    // The queues finish before this object goes (see the destructor), so their jobs may use it.
    m_serviceQueue->async([system = std::move(system), final = std::move(final), names = runningNames(), this] {
        const QList<NowPlayingInfo> items = readSystemPlayers(names);
        deliver<QList<NowPlayingInfo>>(system, items);
        deliver<QList<NowPlayingInfo>>(final, items);
    });
}

void MediaSessionPlayers::refreshSystemPlayers(Report completion)
{
    m_serviceQueue->async([completion = std::move(completion), names = runningNames(), this] {
        deliver<QList<NowPlayingInfo>>(completion, readSystemPlayers(names));
    });
}

void MediaSessionPlayers::setSystemChangeHandler(std::function<void()> handler)
{
    *m_systemChange = handler;
    QObject::disconnect(m_changeConnection);
    if (m_mediaRemote && handler)
        m_changeConnection = connect(m_mediaRemote.get(), &platform::MediaRemote::sessionsChanged, this, std::move(handler));
}

bool MediaSessionPlayers::announcesSystemChanges() const
{
    return m_mediaRemote && m_mediaRemote->announcesChanges() && !m_probeReadsSessionFile;
}

void MediaSessionPlayers::forgetClosedChromeTabs(const QSet<QString>&)
{
    // No browser tab is read here, so none is remembered.
}

void MediaSessionPlayers::startAudioOutputMonitor(std::function<void()>)
{
    // The sessions announce their own changes (setSystemChangeHandler); there is no separate
    // audio-output watch on this desktop.
}

void MediaSessionPlayers::sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion)
{
    const auto* system = target.asSystemNowPlaying();
    const std::optional<platform::MediaSessionCommand> mapped = NowPlayingService::sessionCommand(command);
    const QString bundle = system ? system->bundleIdentifier : QString();
    m_commandQueue->async([mapped, bundle, completion = std::move(completion), this] {
        const bool confirmed = m_mediaRemote && mapped && !bundle.isEmpty() && m_mediaRemote->send(bundle, *mapped);
        deliver<bool>(completion, confirmed);
    });
}

void MediaSessionPlayers::seek(double seconds, const MediaCommandTarget& target, Report completion)
{
    const auto* system = target.asSystemNowPlaying();
    const QString bundle = system ? system->bundleIdentifier : QString();
    m_serviceQueue->async([bundle, seconds, completion = std::move(completion), names = runningNames(), this] {
        if (!bundle.isEmpty() && m_mediaRemote)
            m_mediaRemote->seek(bundle, seconds > 0 ? seconds : 0);
        deliver<QList<NowPlayingInfo>>(completion, readSystemPlayers(names));
    });
}

void MediaSessionPlayers::setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion)
{
    const auto* system = target.asSystemNowPlaying();
    const QString bundle = system ? system->bundleIdentifier : QString();
    m_serviceQueue->async([bundle, mode, completion = std::move(completion), names = runningNames(), this] {
        if (!bundle.isEmpty() && m_mediaRemote)
            m_mediaRemote->setMode(bundle, sessionMode(mode));
        deliver<QList<NowPlayingInfo>>(completion, readSystemPlayers(names));
    });
}

QSet<QString> MediaSessionPlayers::audibleGenericTabIDs(const QList<NowPlayingInfo>& playing, const QList<GenericTabInfo>& tabs) const
{
    // A browser's own player names the tab it plays in by its address or its title.
    return GenericTabAudioStateResolver::audibleTabIDs(playing, tabs, &PlayerSourceIdentity::genericTabAudioBundleIdentifier);
}

bool MediaSessionPlayers::isAudibleGenericBrowserSession(const NowPlayingInfo& item) const
{
    return item.isPlaying && PlayerSourceIdentity::genericTabAudioBundleIdentifier(item).has_value();
}

std::optional<QString> MediaSessionPlayers::frontID(const QList<NowPlayingInfo>& previous, const QList<NowPlayingInfo>& items,
                                                    const std::optional<QString>& currentFront) const
{
    return PlayerStackDrawer::frontID(previous, items, currentFront);
}

} // namespace quaymark
