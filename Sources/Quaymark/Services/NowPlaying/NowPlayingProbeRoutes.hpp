#pragma once

#include "Foundation/Clock.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class MediaProbeServer;
class SerialQueue;

namespace platform {
class SystemLog;
}

// One item record of a probe answer, as decoded.
struct ProbeSnapshot {
    std::optional<QString> id;
    QString title;
    QString subtitle;
    QString source;
    std::optional<QString> sourceURL;
    double duration = 0;
    double elapsed = 0;
    bool isPlaying = false;
    std::optional<QString> artworkBase64;
    PlayerPlaybackMode playbackMode = PlayerPlaybackMode::off;
    bool supportsSingleLoop = false;
    bool supportsListLoop = false;
    bool supportsListShuffle = false;
    std::optional<bool> isSystemPrimary;
    std::optional<double> playbackRate;
    std::optional<QString> commandTargetBundleIdentifier;
};

// The system players read through the media probe. Two routes: the probe library hosted by
// perl (persistent, given up after three answers missed in a row), else the probe tool (a
// persistent "serve" child for the plain read, a bounded one-shot run for anything else).
// Confined to its queue: every call below except the static ones runs there.
class NowPlayingProbeRoutes {
public:
    struct Options {
        QString perl = QStringLiteral("/usr/bin/perl");
        // The probe library's and the tool's full paths; empty: that route is missing.
        QString library;
        QString tool;
        // Set in the probe's environment (the demo desktop's sessions file).
        QList<std::pair<QByteArray, QByteArray>> environment;
        double hostColdTimeout = 3.0;
        double toolColdTimeout = 15.0;
        double warmTimeout = 5.0;
        // A one-shot run still going after this is killed and counts as no answer.
        double oneShotTimeout = 15.0;
        std::function<void()> onSystemChange;
        // Drops records whose source names no real player (bundle identifier or id, display text).
        std::function<bool(const QString&, const QString&)> isFakeSource;
        // Folds records of one player into one item; none: the list as converted.
        std::function<QList<NowPlayingInfo>(const QList<NowPlayingInfo>&)> merged;
        std::shared_ptr<platform::SystemLog> log;
    };

    NowPlayingProbeRoutes(Options options, std::shared_ptr<SerialQueue> queue, const Clock& clock);
    ~NowPlayingProbeRoutes();

    // The probe's players, or nothing when no route answered usably; empty: none plays.
    std::optional<QList<NowPlayingInfo>> probeItems(const QStringList& arguments);
    std::optional<QByteArray> runProbe(const QStringList& arguments);
    // Stops the persistent children that had no request for their idle time; whether one still runs.
    bool stopIdleServers();

    int perlFailureCount() const { return m_perlFailureCount; }
    const Options& options() const { return m_options; }

    // The probe library and tool among the program's own folders: beside the executable
    // (../lib for the library, the same folder for the tool). Never the working directory.
    static QString installedLibrary(const QString& applicationDirectory);
    static QString installedTool(const QString& applicationDirectory);
    // The loader perl runs with "-e"; the library path is its one argument.
    static QString loaderScript();
    // The name the probe's host process runs under.
    static constexpr const char* hostProcessName = "quaymark-media-probe";

    static QString perlRequest(const QStringList& arguments);
    static std::optional<QList<ProbeSnapshot>> decodeSnapshots(const QByteArray& bytes);
    static bool keeps(const ProbeSnapshot& snapshot, const std::function<bool(const QString&, const QString&)>& isFakeSource);
    static NowPlayingInfo info(const ProbeSnapshot& snapshot, const QString& fallbackID, const QDateTime& now);

private:
    MediaProbeServer* perlServer();
    MediaProbeServer* toolServer();
    std::optional<QByteArray> runOneShot(const QStringList& arguments) const;

    Options m_options;
    std::shared_ptr<SerialQueue> m_queue;
    const Clock& m_clock;
    std::shared_ptr<MediaProbeServer> m_perlServer;
    std::shared_ptr<MediaProbeServer> m_toolServer;
    int m_perlFailureCount = 0;
};

} // namespace quaymark
