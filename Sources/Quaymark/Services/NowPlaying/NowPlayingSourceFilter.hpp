#pragma once

#include <QString>

namespace quaymark {

// Now-playing entries of the audio-tuning tool that must never show as players. Pure.
namespace NowPlayingSourceFilter {

// True when the bundle identifier or the display name names the tool, ignoring case, accents,
// letter width and surrounding or repeated white space.
bool isFakeSource(const QString& bundleIdentifier, const QString& displayName);

} // namespace NowPlayingSourceFilter

} // namespace quaymark
