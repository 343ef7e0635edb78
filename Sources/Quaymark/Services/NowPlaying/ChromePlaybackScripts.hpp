#pragma once

#include <QString>

namespace quaymark {

struct ChromePlaybackCandidate;

// The two browser scripts of the media scan (JavaScript for Automation) and the page script the
// second one runs in a tab. Every outside value goes in through ScriptLiteral.
namespace ChromePlaybackScripts {

// Titles and subtitles are cut to this many UTF-16 code units inside the scripts.
constexpr int maximumTextLength = 600;

// Lists, windows front to back and tabs left to right, the active tab of every window and every
// tab that looks like a media page, as a JSON array of {windowID, tabID, tabIndex, priority};
// "[]" when the browser is not running (it is never launched). Private (incognito) windows are
// skipped: nothing read from them may reach the player's stored history.
QString candidateListing(const QString& browserName);

// Finds the tab again (by its cached position, else by id within its window), runs the page
// script in it and prints the source as JSON, "null" when there is none, or the JSON string
// "javascript-disabled" when the browser refuses JavaScript from Apple Events. A tab of a private
// window is never read ("null").
QString tabReading(const ChromePlaybackCandidate& candidate);

// The page script: inspects the page's media elements, Media Session and player controls and
// returns one JSON object.
const QString& mediaScript();

} // namespace ChromePlaybackScripts
} // namespace quaymark
