#pragma once

#include "Foundation/Clock.hpp"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <expected>
#include <optional>

namespace quaymark::platform {

enum class ScriptLanguage { AppleScript, JavaScript };

// Operation names a script performs. The script text is what a real interpreter runs; the
// operation and its parameters say the same in a form a simulated application can carry out.
// Add a name here with the script builder that writes its text.
namespace ScriptOperation {
// Chromium browsers, addressed by the request's target bundle identifier.
inline const QString chromiumWindowsAndTabs = QStringLiteral("chromium.windowsAndTabs");
inline const QString chromiumWindowCount = QStringLiteral("chromium.windowCount");
// chromeWindowID, chromeTabID, optional fallbackURL: answers "1" when the tab is now active.
inline const QString chromiumActivateTab = QStringLiteral("chromium.activateTab");
// chromeWindowID: answers "1" when the window was brought forward.
inline const QString chromiumActivateWindow = QStringLiteral("chromium.activateWindow");
// Every window with the browser's own tab identifiers (windowID, index, activeTabIndex, mode,
// bounds, tabs with tabID, index from 1, title, url), as JSON.
inline const QString chromiumWindowIdentities = QStringLiteral("chromium.windowIdentities");
// tabID: answers "1" when that tab was closed, or duplicated (the copy opens last in its window).
inline const QString chromiumCloseTab = QStringLiteral("chromium.closeTab");
inline const QString chromiumDuplicateTab = QStringLiteral("chromium.duplicateTab");
// stableTabID, destinationWindowID, expectedIndex (from 1), expectedTitle, expectedURL,
// deadlineMilliseconds: "1" once the tab (by id, else the one tab matching title and address)
// stands at that position of that window before the deadline, else "0".
inline const QString chromiumVerifyTabLocation = QStringLiteral("chromium.verifyTabLocation");
// Media of Chrome's tabs as the page script reports it: the window records of the inventory with
// a "media" record per tab (null where the page script cannot run); activeOnly: the active tab of
// each window only.
inline const QString chromiumTabMedia = QStringLiteral("chromium.tabMedia");
// targets (a list of [windowID, tabID] pairs): an object from "<windowID>:<tabID>" to
// {isPlaying, elapsed, duration}, leaving out tabs that are gone.
inline const QString chromiumMediaPlaybackStates = QStringLiteral("chromium.mediaPlaybackStates");
// The media scan's listing, by browserName: a JSON array of {windowID, tabID, tabIndex from 1,
// priority} for the active tab of every window and every media-looking tab, private windows left
// out; "[]" when the browser is not running.
inline const QString chromiumPlaybackCandidates = QStringLiteral("chromium.playbackCandidates");
// The media scan's tab read: browserName, windowID, tabID, tabIndex (cached position, from 1).
// The source as JSON {title, subtitle, url, artworkURL, duration, elapsed, isPlaying}, "null"
// without one, or "\"javascript-disabled\"".
inline const QString chromiumPlaybackTab = QStringLiteral("chromium.playbackTab");
// chromeWindowID, chromeTabID, command ("toggle", "next", "previous", "forward", "backward"):
// runs the player command in that tab's page; "1" when the page took it, else "0".
inline const QString chromiumMediaCommand = QStringLiteral("chromium.mediaCommand");
// chromeWindowID, chromeTabID, seconds: moves that tab's media there; "1" or "0".
inline const QString chromiumMediaSeek = QStringLiteral("chromium.mediaSeek");
// chromeWindowID, url: a new last tab, made active, its window in front. Answers
// "<windowID>|<tabID>|<position>", or "" when the window is not found.
inline const QString chromiumAppendTab = QStringLiteral("chromium.appendTab");
// windowNumber, chromeTabID, tabIndex (cached position): a new empty tab right after the tab, or
// after the cached position clamped to the window when the tab is gone. Answers as appendTab, or
// "window-not-found".
inline const QString chromiumNewTabAfter = QStringLiteral("chromium.newTabAfter");
// windowNumber, chromeTabID, url: a copy right after the tab; "" when the tab is gone,
// "window-not-found" when the window is.
inline const QString chromiumDuplicateTabAfter = QStringLiteral("chromium.duplicateTabAfter");
// url: a new last tab of the first incognito window, or a new incognito window. Answers "1".
inline const QString chromiumOpenInIncognito = QStringLiteral("chromium.openInIncognito");
// The front window's id, or "" when the browser has none.
inline const QString chromiumFrontWindowID = QStringLiteral("chromium.frontWindowID");
// Tab and window actions by the browser's window id (decimal text) and tab id. Each answers what
// its script prints: "1" or "0" unless noted.
// chromeWindowID, chromeTabID, cachedTabIndex (tried first): un-minimises the window, selects the
// tab, brings both forward; "0" when the browser is not running or the tab is not found once.
inline const QString chromiumActivateTabStable = QStringLiteral("chromium.activateTabStable");
// chromeWindowID: "1" when the window is gone afterwards (also when it never was).
inline const QString chromiumCloseWindow = QStringLiteral("chromium.closeWindow");
// targetURL: "<window id>|<tab position>" of the first tab front to back whose normalised
// address matches; an empty answer for none.
inline const QString chromiumFirstTabMatching = QStringLiteral("chromium.firstTabMatching");
// windowID, tabIndex (integers): selects that position; fails as a script error when the window
// is gone.
inline const QString chromiumActivateTabAtIndex = QStringLiteral("chromium.activateTabAtIndex");
// chromeWindowID, chromeTabID: closes or reloads that tab of that window.
inline const QString chromiumCloseTabInWindow = QStringLiteral("chromium.closeTabInWindow");
inline const QString chromiumReloadTab = QStringLiteral("chromium.reloadTab");
// chromeWindowID: the window's record as JSON (chromeWindowID, index, activeTabIndex,
// activeTitle, mode, bounds, tabs with chromeTabID, index, title, url), or "null".
inline const QString chromiumWindowSnapshot = QStringLiteral("chromium.windowSnapshot");
// chromeWindowID, chromeTabID, destinationWindowID, destinationIndex (0-based, the tab's position
// in the destination window after the move, clamped to it): "1" when the tab was moved.
inline const QString chromiumMoveTab = QStringLiteral("chromium.moveTab");
// Google Chrome's tab move scripts.
// sourceTabID, sourceWindowID, destinationWindowID, targetTabID: the source window (and the
// destination window when it is another one) as JSON records of window identities, after the
// source window was un-minimised and brought to the front with the source tab selected and
// Chrome activated; "[]" when Chrome does not run, a window is missing or the source tab is not
// in its window exactly once. Only the source, target and active tabs carry title and address.
inline const QString chromeMoveSnapshot = QStringLiteral("chrome.moveSnapshot");
// windowID, tabID, expectedIndex (from 1), expectedTitle, expectedURL, waitMilliseconds: "1" once
// the tab stands there with that title and address before the wait ends, else "0".
inline const QString chromeTabAtExpectedLocation = QStringLiteral("chrome.tabAtExpectedLocation");
// tabID, windowID, waitMilliseconds: the tab's position (from 1) in the window once it shows up
// there, "0" when it does not before the wait ends.
inline const QString chromeDestinationIndex = QStringLiteral("chrome.destinationIndex");
// sourceTabID, destinationWindowID, expectedIndex (from 1), expectedURL, mode: the page opened at
// that place of the destination window (which must be in that mode), then the source tab closed.
// Answers "reopened", "openedOnly" (the source tab stayed) or "failed" (the new tab, if one was
// made, closed again).
inline const QString chromeReopenAcrossPrivacy = QStringLiteral("chrome.reopenAcrossPrivacy");
// Scriptable Chromium browsers. stableTabID, destinationWindowID, expectedIndex (from 1), url:
// the page opened at that place of the destination window (one place later while the source tab
// still stands before it in the same window) and made active, then the source tab closed.
// Answers as chrome.reopenAcrossPrivacy; an error after the new tab was made closes it again.
inline const QString chromiumReopenTab = QStringLiteral("chromium.reopenTab");
// Batches over one window; tabIDs and urls (and indexes) are parallel lists in processing order.
// The answer is the ids of the tabs done, joined by "|".
// AppleScript: windowNumber, tabIDs, urls, indexes; copies open right after their source tabs;
// "window-not-found" when no window has the id, an empty answer when the browser is not running.
inline const QString chromiumBatchDuplicate = QStringLiteral("chromium.batchDuplicate");
// JXA: action ("duplicate", "reload" or "close"), chromeWindowID, tabIDs, urls; copies open last.
inline const QString chromiumBatchTabs = QStringLiteral("chromium.batchTabs");
// Finder: activates it and opens one new Finder window.
inline const QString finderNewWindow = QStringLiteral("finder.newWindow");
// Finder: closes every Finder window.
inline const QString finderCloseEveryWindow = QStringLiteral("finder.closeEveryWindow");
// Finder: title, left, top, right, bottom (top-left origin, integers): the POSIX path of the
// folder shown by the first Finder window of that name whose edges each lie within 12 points of
// these, else by the first of that name, else by the only Finder window when none has the name;
// "" when none matches or it shows no folder.
inline const QString finderWindowFolder = QStringLiteral("finder.windowFolder");
// appName: runs the expression 1 in the first tab of the first window; answers "0" when the
// browser declined JavaScript sent by Apple Events, "1" otherwise.
inline const QString browserJavaScriptProbe = QStringLiteral("browser.javaScriptFromAppleEventsProbe");
// Dia, by its window and tab ids (text, as its scripting reports them). Actions answer "ok" or
// "failed". The listing: a JSON array of windows {id, name, tabs: [{id, title, url, index from 1,
// selected, loading}]}, empty when Dia does not run.
inline const QString diaWindowsAndTabs = QStringLiteral("dia.windowsAndTabs");
// windowID, tabID.
inline const QString diaFocusTab = QStringLiteral("dia.focusTab");
inline const QString diaCloseTab = QStringLiteral("dia.closeTab");
inline const QString diaNewTabAfter = QStringLiteral("dia.newTabAfter");
// The copy opens last in the window with the tab's address; "failed" for a tab without one.
inline const QString diaDuplicateTab = QStringLiteral("dia.duplicateTab");
// "present" or "absent".
inline const QString diaTabPresence = QStringLiteral("dia.tabPresence");
// The tab's address, or an empty answer.
inline const QString diaReadURL = QStringLiteral("dia.readURL");
// windowID: the id of the window's active tab, or an empty answer.
inline const QString diaActiveTabID = QStringLiteral("dia.activeTabID");
// windowID: focuses the window's active tab; "ok" for the window even without one.
inline const QString diaFocusWindow = QStringLiteral("dia.focusWindow");
inline const QString diaCloseWindow = QStringLiteral("dia.closeWindow");
inline const QString diaNewTab = QStringLiteral("dia.newTab");
// title: the one window of that name, else the only window Dia has.
inline const QString diaFocusWindowByTitle = QStringLiteral("dia.focusWindowByTitle");
inline const QString diaCloseWindowByTitle = QStringLiteral("dia.closeWindowByTitle");
inline const QString diaNewTabByTitle = QStringLiteral("dia.newTabByTitle");
// Safari. windowIDs (integers): for every tab with an address of those windows, one record
// "<window id>\x1F<position from 1>\x1F<title>\x1F<address>\x1E", line breaks in the title and
// address written as spaces; an empty answer when Safari does not run.
inline const QString safariTabURLs = QStringLiteral("safari.tabURLs");
// Safari, one tab by window id (integer) and tab number (from 1), proven by its title and, when
// given, its address (texts as the script holds them: line breaks already spaces).
// windowID, tabNumber, expectedTitle, optional expectedURL: closes it; "1" or "0".
inline const QString safariCloseTab = QStringLiteral("safari.closeTab");
// sourceWindowID, destinationWindowID, sourceTabNumber, expectedTabNumber (where the tab must
// stand after the move), expectedSourceTitle, optional sourceURL, placement ("before", "after"
// or "end"), and for a proven target targetTabNumber, expectedTargetTitle, optional targetURL.
// "0": declined or failed before the move; "1": moved and found in place; "2": the move ran but
// the count or landing check failed.
inline const QString safariMoveTab = QStringLiteral("safari.moveTab");
// System Events and the interpreter's own volume commands (no target application). on (Bool):
// dark appearance, the Dock's and the menu bar's automatic hiding, the sound output's mute.
inline const QString systemEventsSetDarkMode = QStringLiteral("systemEvents.setDarkMode");
inline const QString systemEventsSetDockAutoHide = QStringLiteral("systemEvents.setDockAutoHide");
inline const QString systemEventsSetMenuBarAutoHide = QStringLiteral("systemEvents.setMenuBarAutoHide");
inline const QString volumeSetOutputMuted = QStringLiteral("volume.setOutputMuted");
// Answers "true" or "false".
inline const QString volumeOutputMuted = QStringLiteral("volume.outputMuted");
// Answers the input volume (0...100), or "missing value" without an input device.
inline const QString volumeInputVolume = QStringLiteral("volume.inputVolume");
// volume (integer 0...100).
inline const QString volumeSetInputVolume = QStringLiteral("volume.setInputVolume");
} // namespace ScriptOperation

struct ScriptRequest {
    QString targetBundleIdentifier;
    ScriptLanguage language = ScriptLanguage::AppleScript;
    QString source;
    QString operation;
    QVariantMap parameters;
    std::optional<Duration> timeout = seconds(10); // nullopt: no limit
    QStringList arguments; // the script's own arguments (its argv), after "--"
};

enum class ScriptErrorKind {
    ExitStatus,           // the interpreter reported an error (status and message)
    TimedOut,
    InterpreterMissing,
    UnsupportedOperation, // the backend cannot carry this operation out
};

struct ScriptError {
    ScriptErrorKind kind = ScriptErrorKind::ExitStatus;
    int status = 1;
    QString message; // the interpreter's error text
};

// The interpreter's standard output: the value of the script's last expression and a line break.
using ScriptResult = std::expected<QString, ScriptError>;

} // namespace quaymark::platform
