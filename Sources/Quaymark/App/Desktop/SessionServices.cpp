#include "App/Desktop/SessionServices.hpp"

#include "App/Finder/FinderFileServices.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationBundles.hpp"
#include "Freedesktop/Applications/LauncherEntryBadges.hpp"
#include "Freedesktop/Applications/XdgAutostartLoginItems.hpp"
#include "Freedesktop/Session/LogindSessionEvents.hpp"
#include "Freedesktop/Session/PolkitLocalAuthentication.hpp"
#include "Freedesktop/Session/SyslogSystemLog.hpp"
#include "Freedesktop/Session/SystemdServiceManagement.hpp"
#include "Freedesktop/Settings/GnomeAnimationsSetting.hpp"
#include "Freedesktop/Settings/GnomeSystemSettings.hpp"
#include "Freedesktop/Settings/GsettingsColorSchemeFollower.hpp"
#include "Freedesktop/Settings/PortalDesktopAppearance.hpp"
#include "Freedesktop/Settings/XfconfThemeFollower.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Processes/PactlAudioActivity.hpp"
#include "Qt/QtDisplays.hpp"
#include "Qt/QtPaletteDesktopAppearance.hpp"
#include "Simulated/SimulatedMultitouch.hpp"
#include "Simulated/Workspace/SimulatedShowDesktop.hpp"
#include "Support/Widgets/KWinPointerLeaveScript.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Support/Widgets/XWaylandPointerLeave.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "X11/X11HotKeys.hpp"
#include "X11/X11KeyboardCapture.hpp"
#include "X11/X11OwnWindowDesktops.hpp"
#include "X11/X11OwnWindowStacking.hpp"
#include "X11/X11PointerMonitor.hpp"
#include "X11/X11ShowDesktop.hpp"
#include "X11/X11TrackpadGestures.hpp"
#include "X11/X11WindowActions.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

namespace quaymark {

namespace {

const QLatin1String sessionX11WindowSystem("xcb");

// System-wide shortcuts where the windows live on an X11 server that answers; in-process ones
// elsewhere (Wayland, offscreen), where no other program's keys can be taken.
std::pair<std::shared_ptr<platform::HotKeys>, QString> sessionHotKeys(const QString& windowSystem)
{
    if (windowSystem == sessionX11WindowSystem) {
        if (auto x11 = platform::X11HotKeys::connect())
            return {std::shared_ptr<platform::HotKeys>(std::move(x11)), QStringLiteral("Hot keys: system-wide key grabs on the X11 server")};
        return {std::make_shared<platform::InProcessHotKeys>(),
                QStringLiteral("Hot keys: no X11 connection for key grabs; shortcuts work only in the program's own windows")};
    }
    return {std::make_shared<platform::InProcessHotKeys>(),
            QStringLiteral("Hot keys: the \"%1\" platform has no system-wide key grab; shortcuts work only in the "
                           "program's own windows")
                .arg(windowSystem)};
}

qreal sessionPrimaryScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

SessionServices SessionServices::install(LoadedDesktop& desktop, const SessionServicesRequest& request)
{
    SessionServices installed;
    platform::Platform& platform = desktop.platform;
    const bool own = desktop.choice.isOwnDesktop();
    const bool x11 = request.windowSystem == sessionX11WindowSystem;
    // What this machine has for real: the system log, XDG autostart and, on an X11 server,
    // system-wide shortcuts.
    platform.systemLog = std::make_shared<platform::SyslogSystemLog>(QLatin1String(QuaymarkDiagnostics::subsystem));
    platform.loginItems = std::make_shared<platform::XdgAutostartLoginItems>(request.applicationPath);
    std::tie(platform.hotKeys, installed.hotKeysNote) = sessionHotKeys(request.windowSystem);
    // No script interpreter is looked for: the user's own desktop answers that none runs, and a
    // simulated desktop's applications answer its scripts.
    // The sound server's output devices on the user's own desktop, where its client is installed;
    // the demo desktop's players play on its simulated output and the machine's server is left alone.
    if (own)
        platform.audioActivity = platform::PactlAudioActivity::ifInstalled();
    // The app lock asks polkit for the owner's password on the system bus.
    platform.localAuthentication = std::make_shared<platform::PolkitLocalAuthentication>(request.systemBus);
    // Sleep and lock from logind. Without a real display the buses are left alone.
    if (request.realDisplay && request.systemBus.isConnected())
        platform.sessionEvents = std::make_shared<platform::LogindSessionEvents>(request.systemBus, request.sessionBus,
                                                                                 quint32(QCoreApplication::applicationPid()));
    // The keyboard taken from the X server; none elsewhere on the user's own desktop.
    if (x11)
        platform.keyboardCapture = std::make_shared<platform::X11KeyboardCapture>();
    else if (own)
        platform.keyboardCapture = nullptr;
    // The user's own desktop: the root Trash helper's units are systemd's; the quick switches'
    // dark mode, night light, hidden files, mute and microphone its own settings; the default
    // player and other configured applications its desktop entries.
    if (own) {
        platform.serviceManagement = std::make_shared<platform::SystemdServiceManagement>(request.systemBus);
        platform::GnomeSystemSettings::Options settings;
        settings.portalBus = request.sessionBus;
        platform.systemSettings = std::make_shared<platform::GnomeSystemSettings>(std::move(settings));
        platform.applicationBundles = std::make_shared<platform::DesktopEntryApplicationBundles>(
            platform::DesktopEntryApplicationBundles::localesFromEnvironment());
        // The badge counts applications announce on the session bus, by desktop entry; without a
        // real display the session bus is left alone.
        if (request.realDisplay && request.sessionBus.isConnected())
            platform.statusLabels = std::make_shared<platform::LauncherEntryBadges>(request.sessionBus);
        else
            platform.statusLabels = nullptr;
    }
    // Light or dark and reduced motion, each read at start and then followed: the desktop's
    // settings portal where one answers, else Xfce's own theme where xfconf answers, else GNOME's
    // colour scheme and theme keys, else Qt's palette; without a real display the session bus is
    // left alone.
    auto palette = std::make_shared<platform::QtPaletteDesktopAppearance>();
    if (request.realDisplay) {
        auto gnome = std::make_shared<platform::GsettingsColorSchemeFollower>(platform::GsettingsColorSchemeFollower::Options{}, palette);
        const bool xfce = request.currentDesktop.split(u':').contains(QLatin1String("XFCE"), Qt::CaseInsensitive);
        auto xfconf = std::make_shared<platform::XfconfThemeFollower>(request.sessionBus, xfce, std::move(gnome));
        platform.desktopAppearance = std::make_shared<platform::PortalDesktopAppearance>(request.sessionBus, std::move(xfconf));
    } else {
        platform.desktopAppearance = palette;
    }
    // File names: the file index on the session bus, else a bounded walk; reveal: the file
    // manager on the session bus. Without a real display the session bus is left alone.
    FinderFileServices finderFiles = FinderFileServices::choose(request.realDisplay, request.sessionBus);
    platform.fileNameSearch = std::move(finderFiles.nameSearch);
    platform.fileReveal = std::move(finderFiles.reveal);
    // The trackpad gestures: on the user's own desktop the X server's touchpad gestures (XWayland's
    // on a Wayland session, where the program's windows are X11 windows); the demo desktop keeps
    // its simulated trackpad.
    if (!own) {
        platform.multitouch = std::make_shared<platform::SimulatedMultitouch>();
    } else if (x11) {
        auto gestures = platform::X11TrackpadGestures::probe();
        installed.trackpadNote = gestures ? gestures->support().note : QStringLiteral("Touchpad gestures: none: no X server answers");
        platform.multitouch = std::move(gestures);
    } else {
        platform.multitouch = nullptr;
        installed.trackpadNote = QStringLiteral("Touchpad gestures: none: a Wayland compositor sends gestures only to the program's own windows");
    }
    QuaymarkDesktopWords::setTrackpadNote(installed.trackpadNote);
    // Reducing motion turns the desktop's own animations off too, where gsettings has the key.
    if (!ProcessRunner::resolveProgram(QStringLiteral("gsettings")).isEmpty())
        platform.desktopAnimations = std::make_shared<platform::GnomeAnimationsSetting>();
    // Show desktop is the window manager's where an X server answers; the demo desktop's own
    // otherwise, and none on the user's own desktop without one.
    auto x11ShowDesktop = x11 ? std::make_shared<platform::X11ShowDesktop>() : nullptr;
    if (x11ShowDesktop && x11ShowDesktop->isAvailable())
        platform.showDesktop = x11ShowDesktop;
    else if (own)
        platform.showDesktop = nullptr;
    else
        platform.showDesktop = std::make_shared<platform::SimulatedShowDesktop>();
    // The real pointer over every program's windows, from the X server's raw input events.
    const qreal scale = sessionPrimaryScale();
    if (x11) {
        auto pointer = platform::X11PointerMonitor::connect({}, platform::X11PointScale::of(scale));
        if (pointer)
            pointer->setOwnWindowsHearPointerCrossings(request.waylandDisplay.isEmpty());
        // The buttons held over any program's window (a click beside the panel), where Qt knows
        // only its own windows' presses.
        if (pointer && request.realDisplays) {
            pointer->followPressedButtons();
            request.realDisplays->setPressedButtonsSource([monitor = std::weak_ptr<platform::X11PointerMonitor>(pointer)] {
                const auto events = monitor.lock();
                return events ? events->pressedButtons() : std::nullopt;
            });
        }
        platform.pointerMonitor = std::move(pointer);
    }
    const std::shared_ptr<platform::QtDisplays>& realDisplays = request.realDisplays;
    // The pointer at rest is not asked of the server at every look (the edge's tick).
    if (realDisplays && platform.pointerMonitor)
        realDisplays->setPointerActivity([monitor = std::weak_ptr<platform::EventMonitor>(platform.pointerMonitor)] {
            const auto events = monitor.lock();
            return events ? events->pointerActivity() : std::nullopt;
        });
    // A look that asks goes over the monitor's own connection, whose answer the main thread
    // reads itself (Qt's goes through its event reader thread), while every screen has the
    // monitor's scale. Through XWayland the pointer that left the program's window for a Wayland
    // window is told past that window's side: X keeps it inside.
    if (x11 && !request.waylandDisplay.isEmpty()) {
        installed.pointerLeave = std::make_shared<XWaylandPointerLeave>();
        // KWin tells XWayland no such leave; a script of its own sees the pointer go.
        if (OwnWindowPlacement::toolWindowsHideWhenInactive()) {
            XWaylandPointerLeave* leave = installed.pointerLeave.get();
            auto* script = new KWinPointerLeaveScript(request.sessionBus, qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                                      [leave] { leave->compositorSawLeave(); }, leave);
            if (script->isReady()) {
                leave->setCompositorWatch([script](const QRect& frame) { script->arm(frame); });
                installed.notes << QStringLiteral("Pointer: KWin's own script tells when the pointer leaves the program's windows "
                                                  "for a Wayland window or the desktop, which XWayland does not learn");
            } else {
                installed.notes << QStringLiteral("Pointer: no session bus or runtime folder for KWin's script: a drawer left for a "
                                                  "Wayland window or the desktop stays open until the pointer crosses an X11 window");
            }
        }
    }
    if (realDisplays && (platform.pointerMonitor || installed.pointerLeave))
        realDisplays->setPointerSource([monitor = std::weak_ptr<platform::EventMonitor>(platform.pointerMonitor),
                                        leave = std::weak_ptr<XWaylandPointerLeave>(installed.pointerLeave), scale]() -> std::optional<QPoint> {
            std::optional<QPoint> read;
            bool sameScale = true;
            for (const QScreen* screen : QGuiApplication::screens())
                sameScale = sameScale && screen->devicePixelRatio() == scale;
            if (const auto events = sameScale ? monitor.lock() : nullptr)
                if (const std::optional<QPointF> pointer = events->currentPointerLocation())
                    read = pointer->toPoint();
            if (const auto leaving = leave.lock())
                return leaving->seen(read ? *read : QCursor::pos());
            return read;
        });
    // The editor windows on every desktop: the window manager's sticky state and stacking.
    if (x11) {
        if (auto actions = platform::X11WindowActions::connect()) {
            platform.ownWindowStacking = std::make_shared<platform::X11OwnWindowStacking>(actions);
            platform.ownWindowDesktops = std::make_shared<platform::X11OwnWindowDesktops>(std::move(actions));
        }
    }
    if (x11)
        installed.notes << (platform.pointerMonitor
                                ? QStringLiteral("Pointer: the X server's raw input events; the edge is not polled while the panel is hidden")
                                : QStringLiteral("Pointer: the X server lacks XInput 2.1; the edge is polled"));
    return installed;
}

} // namespace quaymark
