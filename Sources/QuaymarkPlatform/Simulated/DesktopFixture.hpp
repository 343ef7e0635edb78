#pragma once

#include "Simulated/SimulatedDesktopState.hpp"

#include <QByteArray>
#include <QString>

#include <expected>

namespace quaymark::platform {

// Why a desktop fixture was rejected: the file, the JSON path of the offending value
// ("applications[3].windows[1].owner"; empty for the document as a whole) and the problem.
struct FixtureError {
    QString file;
    QString path;
    QString problem;

    // "file: path: problem", one line.
    QString message() const;
};

// Reads a desktop description. Every value is checked (types, known field names and values,
// references between records); the first fault rejects the whole file.
//
// The document (all fields optional unless marked):
//   displays*: [{id*, name, frame* [x, y, w, h] (AppKit: bottom-left origin, y up), visibleFrame,
//                primary (exactly one), backingScale, notch [x, y, w, h] (the camera housing;
//                the display then reports the safe-area top inset and the menu-bar areas beside it),
//                spaces* [{id*, type: "user" | "fullscreen"}], currentSpace}]
//   pointer: {location [x, y] (AppKit), buttons ["left" | "right" | "other"]}
//   permissions: {fullDiskAccess, screenRecording, accessibility: "allowed" | "denied" |
//                 "notDetermined" | "unknown", automation: {bundle identifier: status}}
//   loginItem: "notRegistered" | "enabled" | "requiresApproval" | "notFound"
//   windowNumberLookup: false when accessibility windows have no private number lookup
//   applications: [{name*, bundleIdentifier, bundlePath, pid (absent: installed, not running),
//                   activationPolicy: "regular" | "accessory" | "prohibited", active, hidden,
//                   launchDate (ISO 8601), icon {color "#rrggbb", letter, file (PNG)},
//                   accessibilityResponds, accessibilityAnswerDelay (seconds), refusesToQuit,
//                   manualAccessibilityRequired (elements only once "AXManualAccessibility" is set),
//                   menuBar [{title, items [{title, enabled, identifier, separator, mark,
//                             key {character, modifiers, virtualKey, glyph}, onPress, items [...]}]}],
//                   windows [{number*, owner (pid; default the application), title,
//                             bounds* [x, y, w, h] (top-left origin), layer, onScreen, alpha,
//                             space (0: every Space; absent: current Space under the centre),
//                             minimized, fullscreen, role, subrole, closeButton, closeButtonCloses,
//                             exposesWindowNumber, elements [{role*, subrole, title, description,
//                             identifier, value, enabled, actions [...], attributes {"AX...": v},
//                             hidden, onPress, children [...]}]}],
//                   browser {kind*: "chromium" | "safari" | "other",
//                            windows [{id*, window* (one of this application's windows),
//                                      mode: "normal" | "incognito", activeTab (1-based),
//                                      titleSuffix (after the active tab's title in the window's),
//                                      tabs* [{id*, title, url, loading}]}]}}]
//   onPress (what a press does): {reveal: identifier} | {addRow: identifier, text} | {openWindow: title}
//                                | {openTab: address, text (page title)} (a browser's new tab in its front window)
//   windowOrder: [window numbers, front to back]; windows not listed follow in file order
//   networkServices: [{name*, bundleIdentifier*, serviceID, connected}]
//   volumes: [{name*, path* (absolute, once), device ("disk4s1"), removable, readOnly, network,
//              capacity, available (bytes)}]
//   mediaSessions: [{bundleIdentifier*, title, artist, album, duration, elapsed (seconds), playing,
//                    mode: "off" | "singleLoop" | "listLoop" | "listShuffle", listLoop, listShuffle
//                    (the modes the player offers), primary (default: the first session)}]
class DesktopFixture {
public:
    static std::expected<SimulatedDesktopState, FixtureError> loadFile(const QString& path);
    // fileName names the source in errors; relative icon files resolve against baseDirectory.
    static std::expected<SimulatedDesktopState, FixtureError> parse(const QByteArray& json, const QString& fileName,
                                                                    const QString& baseDirectory);
};

} // namespace quaymark::platform
