#pragma once

#include "App/NowPlaying/MediaSessionPlayers.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"
#include "Services/NowPlaying/NowPlayingService.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

class AudioOutputActivityMonitor;
class Scheduler;

namespace platform {
class AudioActivity;
class MediaRemote;
class Workspace;
} // namespace platform

// The central state's player seam over NowPlayingService: the system lane reads the desktop's
// media sessions, the browser lane and the artwork lookup are given by the caller (absent: no
// browser tabs are read). The browser lane is asked only of the browsers the workspace lists as
// running when the refresh began; with none running, the tabs are known to play nothing. Every completion comes back on the main thread, once; none after
// this object is gone. Made and used on the main thread.
class NowPlayingPlayers final : public QObject, public PlayerSeam {
    Q_OBJECT
public:
    struct Options {
        std::shared_ptr<platform::MediaRemote> mediaRemote;
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::AudioActivity> audioActivity; // absent: no audio-output watch
        Scheduler* scheduler = nullptr;                           // outlives this object
        // Replace the service's lanes where set (tests, and the browser lane once it exists).
        decltype(NowPlayingService::Lanes::system) systemLane;
        decltype(NowPlayingService::Lanes::browser) browserLane;
        decltype(NowPlayingService::Lanes::artworkTarget) artworkTarget;
        // The media probe's routes: the system lane reads through them (falling back to the
        // desktop's sessions when the probe gives no answer).
        std::optional<NowPlayingProbeRoutes::Options> probe;
    };

    explicit NowPlayingPlayers(Options options);
    ~NowPlayingPlayers() override;

    void refresh(Report system, Report artwork, Report final) override;
    void refreshSystemPlayers(Report completion) override;
    void setSystemChangeHandler(std::function<void()> handler) override;
    // The desktop's sessions announce their changes and answer the system lane.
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

    // How many reports passed through the service (start-up tests check the path).
    int serviceReportCount() const { return m_reports->load(); }
    // How many times the browser lane was asked (for the running browsers).
    int browserLaneReadCount() const { return m_browserLaneReads->load(); }

private:
    struct RunningNames {
        std::mutex lock;
        MediaSessionPlayers::RunningNames names;
    };
    void updateRunningNames();
    template <typename Result>
    std::function<void(const Result&)> onMainThread(std::function<void(Result)> completion);

    std::shared_ptr<platform::AudioActivity> m_audioActivity;
    std::shared_ptr<MediaSessionPlayers> m_sessions;
    bool m_ownSystemLane = true; // the sessions answer the system lane (no lane given)
    std::shared_ptr<RunningNames> m_names = std::make_shared<RunningNames>();
    std::unique_ptr<NowPlayingService> m_service;
    std::unique_ptr<AudioOutputActivityMonitor> m_audioMonitor;
    std::shared_ptr<std::atomic<int>> m_reports = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> m_browserLaneReads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace quaymark
