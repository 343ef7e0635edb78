#pragma once

#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// Where a media item plays, independent of the item's own id.
namespace PlayerSourceIdentity {

// The application named by an "app:" or "app-window:<bundle>:<window>" item id, in the
// comparison form of media texts; none for process ids and every other id.
std::optional<QString> appBundleIdentifier(const QString& nowPlayingID);

// "web:<host>" for an http(s) address (lower case, without "www."), else "app:<bundle>" from the
// command target or the item id; none for a scripted browser's tab without an address.
std::optional<QString> sourceKey(const NowPlayingInfo& item);

// The browser, other than Google Chrome, that plays the item's audio in one of its tabs.
std::optional<QString> genericTabAudioBundleIdentifier(const NowPlayingInfo& item);

// The first application whose bundle identifier matches the item's id or source, or whose name
// matches its source, all compared in comparison form; -1 when none does.
qsizetype sourceApplicationIndex(const NowPlayingInfo& item, const QList<RunningAppInfo>& apps);

} // namespace PlayerSourceIdentity

} // namespace quaymark
