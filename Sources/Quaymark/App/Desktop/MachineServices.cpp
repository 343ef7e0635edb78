#include "App/Desktop/MachineServices.hpp"

#include "App/AppStateWiring.hpp"
#include "Freedesktop/Session/FreedesktopPowerAssertions.hpp"
#include "Freedesktop/Session/ScreenLockerSessionCommands.hpp"
#include "Freedesktop/Session/MprisMediaRemote.hpp"
#include "Freedesktop/Settings/DesktopToolSettingsPanes.hpp"
#include "Freedesktop/Settings/GnomeSettingsPanes.hpp"
#include "Freedesktop/Volumes/UDisks2Volumes.hpp"
#include "X11/X11ScreenSaverSuspend.hpp"

namespace quaymark {

MachineServices MachineServices::install(LoadedDesktop& desktop, const MachineServicesRequest& request)
{
    MachineServices installed;
    platform::Platform& platform = desktop.platform;
    const bool ownDesktop = desktop.choice.isOwnDesktop();
    // The volumes really mounted here: UDisks2's disks where the system bus has it, the mount
    // table for the rest; a simulated desktop's own come first.
    platform.volumes = platform::UDisks2Volumes::withMountTable(ownDesktop ? nullptr : platform.volumes, request.systemBus);
    // Sleep, restart, shut down and lock: logind where it answers on the system bus; else the
    // desktop's screen lockers (none: no Lock Screen), and the others say why they can't run.
    // Never the demo's recorder.
    if (ownDesktop)
        platform.sessionCommands = platform::ScreenLockerSessionCommands::forSession(request.systemBus, request.processID,
                                                                                     request.programSearchPath, request.currentDesktop);
    // The settings tiles: never the simulated System Settings on the user's own desktop.
    if (ownDesktop) {
        const QStringList desktops = request.currentDesktop.split(u':', Qt::SkipEmptyParts);
        if (platform::DesktopToolSettingsPanes::servesDesktop(desktops))
            platform.settingsPanes = std::make_shared<platform::DesktopToolSettingsPanes>(desktops, request.programSearchPath);
        else
            platform.settingsPanes = std::make_shared<platform::GnomeSettingsPanes>(request.dataFolders);
    }

    // Media players: the session bus's (MPRIS); a simulated desktop's sessions beside them, and
    // the media probe falls back to that desktop's file where the bus has no player.
    if (ownDesktop)
        platform.mediaRemote = std::make_shared<platform::MprisMediaRemote>(request.sessionBus);
    else if (request.realDisplay && request.sessionBus.isConnected())
        platform.mediaRemote = std::make_shared<platform::MprisMediaRemote>(request.sessionBus, platform.mediaRemote);
    installed.mediaProbe = AppStateWiring::installedMediaProbe(request.executableDirectory,
                                                               ownDesktop ? QString() : desktop.simulatedDesktopPath);

    // Keeping awake: on the user's own desktop whatever of the screen saver, logind and the X
    // server's screen saver suspension there is, else nothing (the switch says why); a simulated
    // desktop on a real display uses the buses' services where both answer. Without a real
    // display the buses are left alone.
    if (ownDesktop) {
        std::shared_ptr<platform::X11ScreenSaverSuspend> x11;
        if (request.windowSystem == QLatin1String("xcb"))
            x11 = platform::X11ScreenSaverSuspend::connect(request.displayName);
        platform::FreedesktopPowerAssertions::Holders holders =
            platform::FreedesktopPowerAssertions::holdersOn(request.sessionBus, request.systemBus, std::move(x11));
        if (holders.any()) {
            installed.notes << QStringLiteral("Keep awake: ") + holders.description();
            platform.powerAssertions = std::make_shared<platform::FreedesktopPowerAssertions>(request.sessionBus, request.systemBus,
                                                                                             std::move(holders));
        } else {
            installed.notes << QStringLiteral("Keep awake: unavailable; no screen saver on the session bus, no logind on the "
                                              "system bus and no X screen saver extension");
            platform.powerAssertions = nullptr;
        }
    } else if (request.realDisplay && platform::FreedesktopPowerAssertions::busesHaveServices(request.sessionBus, request.systemBus)) {
        platform.powerAssertions = std::make_shared<platform::FreedesktopPowerAssertions>(request.sessionBus, request.systemBus);
    }
    return installed;
}

} // namespace quaymark
