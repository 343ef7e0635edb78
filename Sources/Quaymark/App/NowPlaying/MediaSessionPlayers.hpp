#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/NowPlaying/MediaProbeServer.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QObject>

#include <atomic>

#include <memory>

namespace quaymark {

namespace platform {
class MediaRemote;
class Workspace;
} // namespace platform

// The now-playing service over the system's media sessions: each session of a running
// application is one item aimed at that application's player, and the transport, seek and
// repeat/shuffle commands go to it. Reads and commands run on two serial queues, commands in
// call order; every completion comes back on the main thread, once. Browser tabs are not read
// here: their items come from the browser path of the central state.
class MediaSessionPlayers final : public QObject, public PlayerSeam {
    Q_OBJECT
public:
    // The running applications as the sessions are matched to them.
    struct RunningNames {
        QHash<QString, QString> byBundle;       // names by lower-cased bundle identifier
        QHash<qint64, QString> bundleByProcess; // bundle identifiers by their processes
        // The running application whose process is this one or one of its parents (a few
        // steps up); empty when none is.
        QString bundleOfProcess(qint64 processID) const;
    };

    // The probe's children are checked for idleness this long after the last request (their idle
    // time and a second), on the scheduler's clock.
    static constexpr Duration probeIdleCheckDelay = MediaProbeServer::defaultIdleTime + std::chrono::seconds(1);

    MediaSessionPlayers(std::shared_ptr<platform::MediaRemote> mediaRemote, std::shared_ptr<platform::Workspace> workspace,
                        Scheduler& scheduler);
    ~MediaSessionPlayers() override;

    void refresh(Report system, Report artwork, Report final) override;
    void refreshSystemPlayers(Report completion) override;
    void setSystemChangeHandler(std::function<void()> handler) override;
    // The media remote announces its changes, and a probe in use reads no other source.
    bool announcesSystemChanges() const override;
    void forgetClosedChromeTabs(const QSet<QString>& tabIDs) override;
    void startAudioOutputMonitor(std::function<void()> onChange) override;

    void sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion) override;
    void seek(double seconds, const MediaCommandTarget& target, Report completion) override;
    void setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion) override;

    QSet<QString> audibleGenericTabIDs(const QList<NowPlayingInfo>& playing, const QList<GenericTabInfo>& tabs) const override;
    bool isAudibleGenericBrowserSession(const NowPlayingInfo& item) const override;
    std::optional<QString> frontID(const QList<NowPlayingInfo>& previous, const QList<NowPlayingInfo>& items,
                                   const std::optional<QString>& currentFront) const override;

    // Reads the system players through the media probe from now on (on the service queue); the
    // sessions of the media remote then only bring the live play state of the same players.
    // A probe without a usable answer leaves that read to the media remote. Main thread, once.
    void useProbeRoutes(NowPlayingProbeRoutes::Options options);
    // The probe's list with the live state of the media remote's sessions laid over it.
    QList<NowPlayingInfo> withLiveState(QList<NowPlayingInfo> probed, const RunningNames& running) const;

    // The running applications' names; main thread.
    RunningNames runningNames() const;
    // The items of the sessions of the running applications as they are now (a session whose
    // entry names no running application belongs to the one whose process plays it); any thread.
    QList<NowPlayingInfo> readItems(const RunningNames& running) const;
    // The system players as the now-playing service's lane reads them: through the probe when it
    // has routes (the request runs on this object's service queue and is waited for), else the
    // sessions. Any thread but that queue.
    QList<NowPlayingInfo> readSystemLane(const RunningNames& running);

    // Whether a check of the probe's children for idleness is due.
    bool isProbeIdleCheckDue() const { return m_idleCheck.isPending(); }

private:
    // Posted from the service queue: the idle check is armed again on the main thread.
    void armIdleCheckFromQueue();
    void armIdleCheck();
    QList<NowPlayingInfo> readSystemPlayers(const RunningNames& running);
    template <typename Result>
    void deliver(std::function<void(Result)> completion, Result result);

    std::shared_ptr<platform::MediaRemote> m_mediaRemote;
    // The probe reads a session file beside the bus, whose changes only its events tell.
    bool m_probeReadsSessionFile = false;
    std::shared_ptr<platform::Workspace> m_workspace;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    std::shared_ptr<SerialQueue> m_serviceQueue;
    std::shared_ptr<SerialQueue> m_commandQueue;
    QMetaObject::Connection m_changeConnection;
    // Confined to the service queue; made and released there.
    std::unique_ptr<NowPlayingProbeRoutes> m_routes;
    // One shot, armed after each probe request (and again while a child still runs when it
    // fires): in a steady trickle of requests it never fires.
    ScheduledTask m_idleCheck;
    bool m_checksIdleProbes = false;
    std::shared_ptr<std::function<void()>> m_systemChange = std::make_shared<std::function<void()>>();
    // Cleared when this object goes; completions still queued then are dropped.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace quaymark
