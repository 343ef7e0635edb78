#pragma once

#include "Models/NowPlaying/MediaCommand.hpp"
#include "Models/NowPlaying/PlayerPlaybackMode.hpp"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

struct RecentPlayerRecord; // the stored form (RecentPlayerRecord.hpp)

// Identifier forms of now-playing items; several parts of the program parse them.
namespace NowPlayingIDs {
inline const QString system = QStringLiteral("system");
inline const QString empty = QStringLiteral("empty");
// A probe item without an identifier of its own: "system" for the first, "player-<n>" after.
QString probeFallback(qsizetype position);
// "app:<bundle identifier>".
QString app(const QString& bundleIdentifier);
// "chrome-tab:<window>:<tab>" for the browser named exactly "Google Chrome";
// "browser-tab:<tag>:<window>:<tab>" for any other scriptable browser.
QString browserTab(const QString& browserName, const QString& windowID, const QString& tabID);
// The browser's application name lower-cased, every run of characters other than a-z and 0-9
// replaced by "-", leading and trailing "-" removed.
QString browserTag(const QString& browserName);
} // namespace NowPlayingIDs

// One source of media the player widget can show and control. Listed by id; no equality.
struct NowPlayingInfo {
    QString id;
    QString title;
    QString subtitle;
    QString source;
    std::optional<QUrl> sourceURL;
    std::optional<QImage> artwork;
    double duration = 0; // 0 or less: no known length
    double elapsed = 0;  // position at elapsedSampledAt
    bool isPlaying = false;
    PlayerPlaybackMode playbackMode = PlayerPlaybackMode::off;
    bool supportsSingleLoop = false;
    bool supportsListLoop = false;
    bool supportsListShuffle = false;
    bool isSystemPrimary = false;
    MediaCommandTarget commandTarget;
    QDateTime elapsedSampledAt;
    double playbackRate = 0; // 0 or less counts as normal speed while playing
    // Played in a private (incognito) window: kept in memory only, never stored.
    bool isFromPrivateWindow = false;
    // The running browser whose process (or a child of it) plays this system session when the
    // player's own entry names another (a snap or flatpak build); empty otherwise.
    QString hostBrowserBundleIdentifier;

    // The placeholder shown when nothing plays; made once, on first use.
    static const NowPlayingInfo& empty();

    // The position to show at a moment: extrapolated while playing with a known length, capped at
    // the length; otherwise the stored position (a negative one shows as 0).
    double displayedElapsed(const QDateTime& at) const;
};

} // namespace quaymark
