#pragma once

#include "Platform/Accessibility.hpp"
#include "Platform/AudioActivity.hpp"
#include "Platform/ApplicationBundles.hpp"
#include "Platform/DesktopAppearance.hpp"
#include "Platform/Displays.hpp"
#include "Platform/EventMonitor.hpp"
#include "Platform/FileEvents.hpp"
#include "Platform/HotKeys.hpp"
#include "Platform/KeyEvents.hpp"
#include "Platform/LoginItems.hpp"
#include "Platform/MediaRemote.hpp"
#include "Platform/Multitouch.hpp"
#include "Platform/MouseEvents.hpp"
#include "Platform/NetworkConfigurationTool.hpp"
#include "Platform/OpenCommand.hpp"
#include "Platform/Permissions.hpp"
#include "Platform/ScriptRunner.hpp"
#include "Platform/ShowDesktop.hpp"
#include "Platform/SystemLog.hpp"
#include "Platform/StatusLabels.hpp"
#include "Platform/Volumes.hpp"
#include "Platform/WindowServer.hpp"
#include "Platform/Workspace.hpp"

#include <functional>
#include <memory>

namespace quaymark::platform {

// The platform interfaces in use. Built once at start and handed to services; tests build their
// own. Add a member per new interface; a member may stay empty until its backend exists.
struct Platform {
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<Displays> displays;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<ScriptRunner> scriptRunner;
    std::shared_ptr<LoginItems> loginItems;
    std::shared_ptr<Permissions> permissions;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<EventMonitor> eventMonitor;
    std::shared_ptr<KeyEvents> keyEvents;
    std::shared_ptr<MouseEvents> mouseEvents;
    std::shared_ptr<StatusLabels> statusLabels;
    std::shared_ptr<NetworkConfigurationTool> networkConfiguration;
    std::shared_ptr<Volumes> volumes;
    std::shared_ptr<DesktopAppearance> desktopAppearance;
    std::shared_ptr<OpenCommand> openCommand;
    std::shared_ptr<ApplicationBundles> applicationBundles;
    std::shared_ptr<Multitouch> multitouch;
    std::shared_ptr<ShowDesktop> showDesktop;
    std::shared_ptr<MediaRemote> mediaRemote;
    std::shared_ptr<AudioActivity> audioActivity;
    // Files are real on every backend: empty, the program watches through QtFileEvents.
    std::shared_ptr<FileEvents> fileEvents;
    // The system alert sound; empty: the toolkit's beep.
    std::function<void()> beep;

    // Keeps a backend that serves the members alive as long as the set (the simulated desktop).
    std::shared_ptr<void> backend;

    // The process-wide set. Empty until the program (or a test) installs one.
    static Platform& shared();
    static void installShared(Platform platform);
};

} // namespace quaymark::platform
