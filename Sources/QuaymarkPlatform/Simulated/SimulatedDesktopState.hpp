#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Platform/Workspace/Display.hpp"
#include "Platform/System/LoginItems.hpp"
#include "Platform/System/PermissionStatus.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Platform/System/Volumes.hpp"
#include "Platform/Workspace/WindowServerWindow.hpp"
#include "Simulated/Accessibility/SimulatedPressEffect.hpp"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace quaymark::platform {

// The records a simulated desktop is made of. A fixture file describes them; tests change them
// through SimulatedDesktop, which sends the notifications that go with each change.

// An icon drawn from a colour and a letter, or read from a PNG beside the fixture.
struct SimulatedIcon {
    QColor color = QColor(0x8e, 0x8e, 0x93);
    QString letter;
    QString file; // absolute path of a PNG; wins over colour and letter when set
};

struct SimulatedMenuItem {
    QString title;
    bool isEnabled = true;
    QString identifier;
    std::optional<QString> keyCharacter;
    int keyModifiers = 0;
    std::optional<int> virtualKey;
    std::optional<int> glyph; // the key's drawn symbol ("AXMenuItemCmdGlyph")
    QString mark;             // the check mark shown beside a chosen item; empty for none
    QList<SimulatedMenuItem> items; // submenu
    SimulatedPressEffect pressEffect; // also runs when its key equivalent is posted to the application
};

// A free-form accessibility element below a window (buttons of an assistant app, toolbars, ...).
struct SimulatedElement {
    QString role;
    QString subrole;
    QString title;
    QString description;
    QString identifier;
    std::optional<AccessibilityValue> value;
    bool isEnabled = true;
    QStringList actions;
    QList<std::pair<QString, AccessibilityValue>> attributes; // further attributes by name
    QList<SimulatedElement> children;
    // Not shown now: absent from its parent's children (a closed sidebar, the rows of a folded group).
    bool isHidden = false;
    SimulatedPressEffect pressEffect;
};

// What a page's audio or video element and media session show.
struct SimulatedTabMedia {
    QString title;  // the media session's metadata
    QString artist;
    QString album;
    bool isPlaying = false;
    bool isMuted = false;
    bool isLoaded = true; // false: the element has loaded nothing yet
    double elapsed = 0;   // seconds
    double duration = 0;
    bool operator==(const SimulatedTabMedia&) const = default;
};

// How a tab's page takes a script run inside it.
enum class SimulatedPageScripting { Runs, Fails, AnswersNothing };

// A page a tab showed, as its history keeps it.
struct SimulatedPage {
    QString title;
    QString url;
    bool operator==(const SimulatedPage&) const = default;
};

struct SimulatedTab {
    QString id;
    QString title;
    QString url;
    bool isLoading = false;
    std::optional<SimulatedTabMedia> media; // none: the page has no media element
    SimulatedPageScripting pageScripting = SimulatedPageScripting::Runs;
    QList<SimulatedPage> backPages;    // oldest first: going back shows the last
    QList<SimulatedPage> forwardPages; // nearest first: going forward shows the first
};

// A closed tab as its browser remembers it for reopening: its window and place there.
struct SimulatedClosedTab {
    quint32 window = 0;
    int position = 0; // 0-based
    SimulatedTab tab;
};

// A browser's own window: its scripting id, the window-server window it draws in, its tabs.
struct SimulatedBrowserWindow {
    QString id;
    quint32 window = 0;
    QString mode = QStringLiteral("normal"); // "normal" or "incognito"
    int activeTabIndex = 1;                 // 1-based
    // Follows the active tab's title in the window's title (a browser that names its private
    // windows so, say).
    QString titleSuffix;
    QList<SimulatedTab> tabs;
};

enum class SimulatedBrowserKind { None, Chromium, Safari, Other };

struct SimulatedWindow {
    quint32 number = 0;
    qint32 ownerPid = 0;
    QString title;
    QRectF bounds; // top-left origin
    QSizeF minimumSize; // moves never make it smaller
    int layer = 0;
    bool isVisible = true; // shown by its application (minimised, hidden or other-Space windows are not on screen)
    double alpha = 1.0;
    quint64 space = 0;     // 0: on every Space
    bool isMinimized = false;
    bool isFullscreen = false;
    QString role = QStringLiteral("AXWindow");
    QString subrole = QStringLiteral("AXStandardWindow");
    bool hasCloseButton = true;
    bool closeButtonCloses = true; // false: the button takes the press and the window stays up
    bool exposesWindowNumber = false; // answers "AXWindowNumber"
    QList<SimulatedElement> elements;
    QString folderPath; // the folder a Finder window shows; empty: none (Recents, a search)
};

struct SimulatedApplication {
    RunningApplication info; // pid 0 while not running
    bool isRunning = false;
    SimulatedIcon icon;
    bool accessibilityResponds = true;                  // false: it never answers
    std::optional<Duration> accessibilityAnswerDelay;   // how long each answer takes; none: at once
    bool refusesToQuit = false;
    bool asksToSaveOnQuit = false;          // a quit request shows a save sheet and the application stays
    std::optional<Duration> quitDelay;      // a quit request ends the process this much later
    SimulatedBrowserKind browserKind = SimulatedBrowserKind::None;
    bool manualAccessibility = false; // "AXManualAccessibility" was set
    // An application that builds its window content's elements only once "AXManualAccessibility"
    // is set (as Electron applications do); until then its windows show their frame only.
    bool requiresManualAccessibility = false;
    QList<SimulatedMenuItem> menuBar;
    QList<SimulatedBrowserWindow> browserWindows;
    std::optional<QString> statusLabel; // the Dock badge text, none when the application shows none
    bool allowsJavaScriptFromAppleEvents = true; // a browser runs page scripts sent by Apple Events
    QList<SimulatedClosedTab> closedTabs;        // a browser's closed tabs, the latest last
};

struct SimulatedDisplay {
    Display display;
    QList<Space> spaces;
    quint64 currentSpace = 0;
};

struct SimulatedPermissionStates {
    PermissionStatus fullDiskAccess = PermissionStatus::NotDetermined;
    PermissionStatus screenRecording = PermissionStatus::NotDetermined;
    PermissionStatus accessibility = PermissionStatus::NotDetermined;
    QHash<QString, PermissionStatus> automation; // by target bundle identifier
    // Grants that a newly started process sees while this one keeps the value above.
    std::optional<PermissionStatus> fullDiskAccessAfterRestart;
    std::optional<PermissionStatus> screenRecordingAfterRestart;
    std::optional<PermissionStatus> accessibilityAfterRestart;
};

// One page of the simulated system settings; a privacy page carries the permission it lists.
struct SimulatedSettingsPane {
    enum class Permission { none, accessibility, screenRecording, fullDiskAccess, automation };
    QString id;    // the settings id it opens by ("com.apple.preference.security?Privacy_AllFiles")
    QString title;
    Permission permission = Permission::none;
    bool operator==(const SimulatedSettingsPane&) const = default;
};

// A VPN configuration of the network settings, as the network-configuration tool lists it.
struct SimulatedNetworkService {
    QString name;             // the name it is started and stopped by
    QString bundleIdentifier; // the VPN client application that installed it
    QString serviceID;
    bool isConnected = false;
    bool operator==(const SimulatedNetworkService&) const = default;
};

struct SimulatedDesktopState {
    QList<SimulatedDisplay> displays;
    QList<SimulatedApplication> applications; // installed ones; running ones in workspace order
    QList<SimulatedWindow> windows;           // front to back
    QPointF pointerLocation;                  // AppKit coordinates
    unsigned pressedMouseButtons = 0;
    // The program's own windows, which the desktop does not list: where they last took input
    // and the display of the one with the keyboard focus.
    std::optional<WindowEvent> lastWindowEvent;
    std::optional<quint32> keyWindowDisplay;
    SimulatedPermissionStates permissions;
    LoginItemStatus loginItem = LoginItemStatus::NotRegistered;
    bool windowNumberLookupAvailable = true;
    QList<SimulatedNetworkService> networkServices;
    QList<MountedVolume> volumes; // mounted, in mount order
    QList<MediaSession> mediaSessions; // the now-playing sessions of its applications
    QList<SimulatedSettingsPane> settingsPanes; // the system settings' pages
    QStringList legacySettingsPanes;            // older page files ("Sound.prefPane")
};

} // namespace quaymark::platform
