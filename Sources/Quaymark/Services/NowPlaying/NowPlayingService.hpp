#pragma once

#include "Models/NowPlaying/ChromePlaybackSource.hpp"
#include "Models/NowPlaying/MediaCommand.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/NowPlaying/PlayerPlaybackMode.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Services/NowPlaying/NowPlayingSourceLane.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

// Where the artwork loader keeps the picture of an artwork (or page) address.
struct NowPlayingArtworkTarget {
    QUrl remoteURL;
    QString cacheFilePath;
};

// Gathers the media the player widget shows from two lanes, the system's players and media in
// browser tabs, merges them and keeps the last merged list. Work runs on three serial queues
// (service, browser, command); every callback runs on the service queue (the command queue for
// transport commands), and callers move to their own thread. Publishes nothing itself.
class NowPlayingService {
public:
    using Items = QList<NowPlayingInfo>;
    using Report = std::function<void(const Items&)>;

    static constexpr int artworkDelayMilliseconds = 3000;
    static constexpr qsizetype closedTabLimit = 500;
    static constexpr qsizetype minimumArtworkBytes = 501;

    struct Lanes {
        // The system's players; absent when they could not be read. The arguments: "allowedBrowsers="
        // for a plain read, or "playbackMode", the mode word, "system-player:<bundle>", "allowedBrowsers="
        // to set a player's repeat and shuffle first. Called on the service queue; may block.
        std::function<std::optional<Items>(const QStringList& arguments)> system;
        // Media in the tabs of the named browsers; absent: not read. Called on the browser queue.
        std::function<std::optional<ChromePlaybackSnapshot>(const QStringList& browserNames)> browser;
        // The cache file of an artwork address (or of the page, for the video site); absent: none.
        std::function<std::optional<NowPlayingArtworkTarget>(const std::optional<QUrl>& artworkURL, const QUrl& pageURL)>
            artworkTarget;
        // The browsers whose tabs may be read; empty: the known Chromium browsers.
        std::function<NowPlayingAllowedBrowsers()> allowedBrowsers;
    };

    // The scheduler (main thread) times the artwork step; it outlives the service.
    NowPlayingService(Lanes lanes, std::shared_ptr<platform::MediaRemote> mediaRemote, Scheduler& scheduler);
    // Runs what the queues hold (their callbacks see the service gone), then stops them.
    ~NowPlayingService();
    NowPlayingService(const NowPlayingService&) = delete;
    NowPlayingService& operator=(const NowPlayingService&) = delete;

    // Full refresh: `system` at most once after the system lane, `completion` exactly once at the
    // end, `artwork` at most once, 3 s or more after `completion`, when late artwork was attached.
    void refresh(Report system, Report artwork, Report completion);
    // The system lane only; `completion` at most once (not when the lane failed).
    void refreshSystemPlayers(Report completion);
    // Forgets the items of these Google Chrome tabs, now and in every later store.
    void forgetClosedChromeTabs(const QSet<QString>& tabIDs);

    // True only when the player confirmed it; exactly once, on the command queue.
    void sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion);
    // The stored list after the step; exactly once, on the service queue.
    void seek(double seconds, const MediaCommandTarget& target, Report completion);
    void setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion);

    // The media session's command for a transport command; none for the mode cycle.
    static std::optional<platform::MediaSessionCommand> sessionCommand(MediaCommand command);
    // One tab's media as an item (its position kept within its length).
    static NowPlayingInfo tabItem(const ChromePlaybackSource& source, const QDateTime& now);
    // The browser an item belongs to, lower-cased, by the table of lower-cased names to bundle identifiers.
    static std::optional<QString> browserBundleIdentifier(const NowPlayingInfo& item, const QHash<QString, QString>& byName);
    // True for a source whose item may get artwork later: an artwork address, or a page on the video site.
    static bool isArtworkCandidate(const ChromePlaybackSource& source, const NowPlayingInfo& item);
    static QString modeWord(PlayerPlaybackMode mode);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace quaymark
