#pragma once

#include "Models/NowPlaying/ChromePlaybackSource.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The browsers whose tabs may be read: their application names, and their bundle identifiers
// by lower-cased name.
struct NowPlayingAllowedBrowsers {
    QStringList names;
    QHash<QString, QString> bundleIdentifiersByName;

    // The scriptable Chromium-family browsers this program knows.
    static NowPlayingAllowedBrowsers knownChromiumBrowsers();
};

// Which system-player items give way to browser-tab items once a browser's tabs were read. Pure.
namespace NowPlayingSourceLane {

// The bundle identifiers, as the table holds them, of the browsers the sources were read from.
QSet<QString> replacementBundleIdentifiers(const QList<ChromePlaybackSource>& sources,
                                           const QHash<QString, QString>& browserBundleIdentifiersByName);
// The items, in order, that belong to none of the given browsers (compared case-insensitively).
QList<NowPlayingInfo> systemItems(const QList<NowPlayingInfo>& items, const QSet<QString>& browsersReplacedByTabLane);
// The known Chromium browser an item plays in, lower-cased: its player's bundle identifier (from
// the command target or an "app:" id) or its source naming one exactly, by identifier or by
// name. A name that merely contains a browser's name is no match.
std::optional<QString> supportedBrowserBundleIdentifier(const NowPlayingInfo& item);

} // namespace NowPlayingSourceLane

} // namespace quaymark
