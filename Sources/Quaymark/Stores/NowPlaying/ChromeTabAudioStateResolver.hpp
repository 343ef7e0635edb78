#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QHash>
#include <QList>
#include <QString>

namespace quaymark {

// Which Chrome tabs play sound, from the now-playing items. Pure.
namespace ChromeTabAudioStateResolver {

// The scripting name of the browser whose tabs the Chrome tab maps hold.
inline const QString chromeBrowserName = QStringLiteral("Google Chrome");

// Tab id to audible for every given tab that a playing item targets: the item's command target
// names Google Chrome and the tab's window id and tab id. Paused items, items of other browsers
// and items for tabs not given mark nothing.
QHash<QString, ChromeTabAudioState> states(const QList<NowPlayingInfo>& nowPlayingItems, const QList<ChromeTabInfo>& tabs);
// Whether both lists mark the same tabs audible for any tabs: their playing Chrome tab targets
// are the same, in the same order. Allocates nothing.
bool marksTheSameTabs(const QList<NowPlayingInfo>& a, const QList<NowPlayingInfo>& b);

} // namespace ChromeTabAudioStateResolver

} // namespace quaymark
