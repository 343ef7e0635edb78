#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Browsers/Sessions/BrowserSessionTabs.hpp"

#include <QHash>
#include <QList>

#include <optional>

namespace quaymark {

// Pairs the tab rows of one browser window, read through accessibility, with the tabs of the
// window of the browser's session file that is the same window. A session window of as many tabs
// whose titles never disagree with the rows' is paired tab by tab, in order; any other is paired
// only where titles agree, in order. The window taken is the one with the most evidence (equal
// titles, the same selected tab, the same address for it); none when two windows tie or nothing
// speaks for any. Pure.
namespace BrowserSessionTabJoin {

// How far ahead in the session window a title is looked for.
inline constexpr int titleLookahead = 64;

// The session tab of each row it pairs, by the row's strip index. selectedURL: the address the
// tree gives for the selected row, when it gives one.
QHash<int, BrowserSessionTab> pair(const QList<GenericTabInfo>& rows, const QList<BrowserSessionWindow>& windows,
                                   const std::optional<QString>& selectedURL);

// A row's title and a session tab's title name the same page: equal once trimmed, or the row's
// is the session's followed by " - " and a state the browser adds to the tab's name.
bool sameTitle(const QString& rowTitle, const QString& sessionTitle);

} // namespace BrowserSessionTabJoin

} // namespace quaymark
