#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// Folds items that describe the same playback into one. Pure.
namespace NowPlayingItemMerger {

// Each item in order joins the first earlier entry it shares a key with, else is appended.
QList<NowPlayingInfo> merged(const QList<NowPlayingInfo>& items);

// "id:<trimmed id>", then "url:<normalised address>" unless the id names a browser tab or an
// application window (those are known by their id alone).
QStringList keys(const NowPlayingInfo& item);
// Scheme and host lower-cased, the default port of http and https dropped; only addresses with
// a scheme and a host, or file addresses, give a string.
std::optional<QString> normalizedURL(const std::optional<QUrl>& url);
// The existing and the incoming item as one: the system's primary one is the base, and the
// other fills the base's missing address, source, subtitle and artwork.
NowPlayingInfo mergedItem(const NowPlayingInfo& existing, const NowPlayingInfo& incoming);

} // namespace NowPlayingItemMerger

} // namespace quaymark
