#pragma once

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilitySwitch.hpp"
#include "Platform/Media/AudioActivity.hpp"
#include "Platform/Workspace/ApplicationBundles.hpp"
#include "Platform/Workspace/ApplicationCatalogueSource.hpp"
#include "Platform/Workspace/DesktopAppearance.hpp"
#include "Platform/Workspace/DockPreferences.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/System/FileEvents.hpp"
#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/System/FileReveal.hpp"
#include "Platform/System/Spotlight.hpp"
#include "Platform/Workspace/HotKeys.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/System/LocalAuthentication.hpp"
#include "Platform/System/LoginItems.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Platform/Workspace/Multitouch.hpp"
#include "Platform/Workspace/MouseEvents.hpp"
#include "Platform/System/NetworkConfigurationTool.hpp"
#include "Platform/Workspace/PinnedApplicationsSource.hpp"
#include "Platform/Workspace/OpenCommand.hpp"
#include "Platform/Workspace/OwnWindowCompositing.hpp"
#include "Platform/Workspace/OwnWindowDesktops.hpp"
#include "Platform/Workspace/OwnWindowStacking.hpp"
#include "Platform/Workspace/ProcessRecords.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/System/PowerAssertions.hpp"
#include "Platform/System/SessionCommands.hpp"
#include "Platform/System/SessionEvents.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Platform/Workspace/KeyboardCapture.hpp"
#include "Platform/System/PreferenceDomains.hpp"
#include "Platform/System/ServiceManagement.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/Workspace/ShowDesktop.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Platform/System/SystemSettings.hpp"
#include "Platform/Accessibility/StatusLabels.hpp"
#include "Platform/System/Volumes.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <array>
#include <functional>
#include <string_view>
#include <memory>

namespace quaymark::platform {

class GnomeAnimationsSetting;
class AutomationConsent;

// The platform interfaces in use. Built once at start and handed to services; tests build their
// own. Add a member per new interface; a member may stay empty until its backend exists. On the
// user's own desktop every member is that desktop's own service or empty (the meaning of empty is
// given beside each), except those named in `simulatedOnEveryDesktop`.
struct Platform {
    // The members simulated on every desktop, as the README says: the preference domains.
    static constexpr std::array<std::string_view, 1> simulatedOnEveryDesktop{"preferenceDomains"};

    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<Displays> displays;
    std::shared_ptr<Accessibility> accessibility;
    // The desktop's assistive-technology switch, where the Accessibility permission is one (the
    // X11 desktop's AT-SPI); empty elsewhere.
    std::shared_ptr<AccessibilitySwitch> accessibilitySwitch;
    std::shared_ptr<ScriptRunner> scriptRunner;
    std::shared_ptr<LoginItems> loginItems;
    std::shared_ptr<Permissions> permissions;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<EventMonitor> eventMonitor;
    // The real pointer's moves and presses over every window, where the window system gives them
    // (X11); empty elsewhere. Whatever the desktop, the screens' pointer is this one.
    std::shared_ptr<EventMonitor> pointerMonitor;
    std::shared_ptr<KeyEvents> keyEvents;
    std::shared_ptr<MouseEvents> mouseEvents;
    std::shared_ptr<StatusLabels> statusLabels;
    std::shared_ptr<NetworkConfigurationTool> networkConfiguration;
    std::shared_ptr<Volumes> volumes;
    std::shared_ptr<DesktopAppearance> desktopAppearance;
    std::shared_ptr<OpenCommand> openCommand;
    std::shared_ptr<ApplicationBundles> applicationBundles;
    // The installed applications (desktop entries; the demo desktop's own first when it runs).
    std::shared_ptr<ApplicationCatalogueSource> applicationCatalogue;
    std::shared_ptr<Multitouch> multitouch;
    std::shared_ptr<ShowDesktop> showDesktop;
    std::shared_ptr<OwnWindowDesktops> ownWindowDesktops;
    // The stacking order of the program's windows: the window manager's (X11), the demo desktop's
    // plain rule there; empty: the toolkit's own order.
    std::shared_ptr<OwnWindowStacking> ownWindowStacking;
    // Whether a compositing manager blends the program's translucent windows, and their shapes
    // where none does (X11); empty: they are always blended (Wayland, the offscreen toolkit).
    std::shared_ptr<OwnWindowCompositing> ownWindowCompositing;
    std::shared_ptr<MediaRemote> mediaRemote;
    std::shared_ptr<AudioActivity> audioActivity;
    // Files are real on every backend: empty, the program watches through InotifyFileEvents.
    std::shared_ptr<FileEvents> fileEvents;
    // Name queries of the file index (else a walk) and the file manager's reveal; none: the
    // services fall back to a walk and to opening the folder.
    std::shared_ptr<FileNameSearch> fileNameSearch;
    std::shared_ptr<FileReveal> fileReveal;
    // Scripting the file manager (the simulated desktop's Finder); empty: it cannot be scripted.
    std::shared_ptr<FileManagerScripting> fileManagerScripting;
    // The Dock's stacks; none on Linux (the simulated desktop has one).
    std::shared_ptr<DockPreferences> dockPreferences;
    // The process table (parents, users, start times): /proc on the real desktop, the running
    // applications on a simulated one; empty: no process is described.
    std::shared_ptr<ProcessRecords> processRecords;
    // The desktop launcher's pinned applications (GNOME Shell's favourites on X11); empty: the
    // Dock property list stands in for them (the demo desktop).
    std::shared_ptr<PinnedApplicationsSource> pinnedApplications;
    // The owner's authentication (app lock); empty: it cannot be asked.
    std::shared_ptr<LocalAuthentication> localAuthentication;
    // The system's service manager (the root Trash helper's units); empty: none is reached.
    std::shared_ptr<ServiceManagement> serviceManagement;
    // The simulated system's preference domains (the Dock's, the file manager's, the global one);
    // empty: there are none to read or change.
    std::shared_ptr<PreferenceDomains> preferenceDomains;
    // Starts a system process again by its name ("cfprefsd", "Dock", "Finder"), on the caller's
    // thread; false when none was running. Empty: none can be restarted.
    std::function<bool(const QString& processName)> restartSystemProcess;
    // The desktop's own animation switch (GNOME's, through gsettings); empty: none is changed.
    std::shared_ptr<const GnomeAnimationsSetting> desktopAnimations;
    // Dark mode, night light, hidden files, mute and the microphone: the desktop's own settings
    // on the user's own desktop, the simulated system's on the demo desktop; empty: none to read
    // or change.
    std::shared_ptr<SystemSettings> systemSettings;
    // Keeping the system and the display awake: logind and the screen saver on the buses where
    // they answer (the demo desktop: its simulated system's); empty: nothing is kept awake.
    std::shared_ptr<PowerAssertions> powerAssertions;
    // The system going to sleep and the session being locked; empty: never told.
    std::shared_ptr<SessionEvents> sessionEvents;
    // Sleep, restart, shut down and lock: logind on the user's own desktop, the simulated
    // system's recorder otherwise; empty: none can be given.
    std::shared_ptr<SessionCommands> sessionCommands;
    // Taking the whole keyboard (the X server's grab; the demo desktop's simulated one); empty: it
    // cannot be taken.
    std::shared_ptr<KeyboardCapture> keyboardCapture;
    // The desktop's settings program (GNOME Settings' panels or the desktop's own tools; the demo
    // desktop's simulated one); empty: no settings page can be opened.
    std::shared_ptr<SettingsPanes> settingsPanes;
    // The prompting request to send events to an application; empty: every request unavailable.
    std::shared_ptr<AutomationConsent> automationConsent;
    // The system alert sound; empty: the toolkit's beep.
    std::function<void()> beep;
    // A display's lasting identity (DisplayUUID: of its EDID on X11); empty: of its name.
    std::function<std::optional<QString>(const Display& display)> displayUUID;

    // Keeps a backend that serves the members alive as long as the set (the simulated desktop).
    std::shared_ptr<void> backend;

    // The process-wide set. Empty until the program (or a test) installs one.
    static Platform& shared();
    static void installShared(Platform platform);
};

} // namespace quaymark::platform
