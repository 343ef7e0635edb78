#include "App/Desktop/DesktopChoice.hpp"

#include "Files/ProcFileProcessRecords.hpp"
#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Freedesktop/Accessibility/AtspiAccessibilitySwitch.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Freedesktop/Applications/DesktopPinnedApplications.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Freedesktop/Session/StatusNotifierItems.hpp"
#include "Processes/MissingInterpreterScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11DisplayEdids.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "X11/X11DesktopPermissions.hpp"
#include "X11/X11KeyEvents.hpp"
#include "X11/X11OwnWindowCompositing.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowPictures.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Qt/QtDisplays.hpp"
#include "Wayland/KWinScreenShot.hpp"
#include "Wayland/WaylandDesktop.hpp"
#include "Wayland/WaylandScreencopy.hpp"
#include "Wayland/WaylandToplevelList.hpp"
#include "Wayland/WaylandWindowAccessibility.hpp"
#include "Wayland/WaylandWindowActions.hpp"
#include "Wayland/WaylandWindowServer.hpp"
#include "Wayland/WaylandWorkspace.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>

namespace quaymark {

namespace {

const QLatin1String x11Setting("x11");
const QLatin1String waylandSetting("wayland");
const QLatin1String demoSetting("demo");
const QLatin1String x11WindowSystem("xcb");

// The session's desktop by its XDG_CURRENT_DESKTOP name, for the words said of it.
QString desktopName(const QString& currentDesktop)
{
    // "ubuntu:GNOME" is GNOME.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.trimmed().compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("GNOME");
        if (name.trimmed().compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("KDE Plasma");
    }
    return names.isEmpty() ? QString() : names.first().trimmed();
}

} // namespace

QString windowListNoteFor(const QString& currentDesktop)
{
    const QString name = desktopName(currentDesktop);
    if (name == QLatin1String("GNOME"))
        return QuaymarkL10n::string("runningApps.waylandNoToplevels.gnome",
                                    "GNOME does not list its windows to applications; X11 (XWayland) programs are still listed.");
    if (name == QLatin1String("KDE Plasma"))
        return QuaymarkL10n::string("runningApps.waylandNoToplevels.plasma",
                                    "KDE Plasma lists its windows only to a program started from its installed desktop entry: "
                                    "start Quaymark from the menu or with gtk-launch quaymark. Until then only X11 (XWayland) "
                                    "programs are listed.");
    if (name.isEmpty())
        return QuaymarkL10n::string("runningApps.waylandNoToplevels.unknown",
                                    "This compositor does not list its windows to applications; X11 (XWayland) programs are "
                                    "still listed.");
    return QuaymarkL10n::format("runningApps.waylandNoToplevels.named",
                                "%@ does not list its windows to applications; X11 (XWayland) programs are still listed.", name);
}

ToolkitPlatformChoice ToolkitPlatformChoice::choose(const QByteArray& qpaPlatform, const QByteArray& waylandDisplay,
                                                    const QByteArray& display, const ToolkitDisplays& displays)
{
    const QString missingWayland = QStringLiteral("the toolkit's Wayland platform plugin is not installed (Debian: qt6-wayland)");
    if (!qpaPlatform.isEmpty()) {
        // The toolkit takes the first of the platforms listed that starts and aborts where none
        // does: one that cannot show a window here ends the program with a note instead. A
        // platform the probe knows nothing of (offscreen, eglfs...) is left to the toolkit.
        QStringList whyNot;
        bool any = false;
        for (const QByteArray& entry : qpaPlatform.split(';')) {
            const qsizetype options = entry.indexOf(':');
            // The toolkit matches its plugins' names in any letter case ("XCB", "Wayland").
            const QByteArray name = (options < 0 ? entry : entry.first(options)).trimmed().toLower();
            if (name.isEmpty())
                continue;
            if (name == "xcb") {
                if (!displays.xcbPlugin)
                    whyNot << QStringLiteral("the toolkit's X11 platform plugin (xcb) is not installed");
                else if (display.isEmpty())
                    whyNot << QStringLiteral("DISPLAY is not set");
                else if (!displays.x11Answers)
                    whyNot << QStringLiteral("no X server answers on DISPLAY \"%1\"").arg(QString::fromLocal8Bit(display));
                else
                    any = true;
            } else if (name.startsWith("wayland")) {
                if (!displays.waylandPlugin)
                    whyNot << missingWayland;
                else if (!displays.waylandAnswers)
                    whyNot << (waylandDisplay.isEmpty()
                                   ? QStringLiteral("no Wayland compositor answers (WAYLAND_DISPLAY is not set)")
                                   : QStringLiteral("the compositor does not answer on WAYLAND_DISPLAY \"%1\"")
                                         .arg(QString::fromLocal8Bit(waylandDisplay)));
                else
                    any = true;
            } else {
                any = true;
            }
            if (any)
                break;
        }
        if (!any) {
            whyNot.removeDuplicates();
            return {{}, QStringLiteral("Windows: QT_QPA_PLATFORM asks for \"%1\", but %2; no display can be used")
                            .arg(QString::fromLocal8Bit(qpaPlatform), whyNot.join(QStringLiteral(" and "))),
                    false};
        }
        return {{}, QStringLiteral("Windows: the toolkit's platform \"%1\" as QT_QPA_PLATFORM asks").arg(QString::fromLocal8Bit(qpaPlatform))};
    }
    const bool x11 = !display.isEmpty() && displays.xcbPlugin && displays.x11Answers;
    if (waylandDisplay.isEmpty()) {
        if (x11)
            return {{}, QStringLiteral("Windows: no Wayland session; the toolkit's own platform")};
        return {{}, display.isEmpty() ? QStringLiteral("Windows: no display: neither DISPLAY nor WAYLAND_DISPLAY is set")
                                      : !displays.xcbPlugin ? QStringLiteral("Windows: the toolkit's X11 platform plugin (xcb) is not installed")
                                                            : QStringLiteral("Windows: no X server answers on DISPLAY \"%1\"").arg(QString::fromLocal8Bit(display)),
                false};
    }
    if (x11)
        return {QByteArrayLiteral("xcb"), QStringLiteral("Windows: the program's own windows run through XWayland (\"xcb\") on the "
                                                         "Wayland session, where they keep their places at the screen's edges")};
    const QString whyNoXWayland = display.isEmpty() ? QStringLiteral("no XWayland on this Wayland session (DISPLAY unset)")
                                  : !displays.xcbPlugin
                                      ? QStringLiteral("the toolkit's X11 platform plugin (xcb) is not installed")
                                      : QStringLiteral("XWayland does not answer on DISPLAY \"%1\"").arg(QString::fromLocal8Bit(display));
    if (displays.waylandPlugin && displays.waylandAnswers)
        return {QByteArrayLiteral("wayland"),
                QStringLiteral("Windows: %1; the program's own windows are Wayland windows, which the compositor places: the panel "
                               "and the edge strips may not keep their places")
                    .arg(whyNoXWayland)};
    QStringList whyNoWayland;
    if (!displays.waylandAnswers)
        whyNoWayland << QStringLiteral("the compositor does not answer on WAYLAND_DISPLAY \"%1\"").arg(QString::fromLocal8Bit(waylandDisplay));
    if (!displays.waylandPlugin)
        whyNoWayland << missingWayland;
    return {{}, QStringLiteral("Windows: %1, and %2; no display can be used").arg(whyNoXWayland, whyNoWayland.join(QStringLiteral(" and "))), false};
}

DesktopChoice DesktopChoice::choose(const QString& setting, const QString& windowSystem, bool windowManagerRuns, bool waylandSession)
{
    const bool onX11 = windowSystem == x11WindowSystem;
    if (setting == waylandSetting) {
        if (waylandSession)
            return {Kind::Wayland, {}, QStringLiteral("Desktop: the Wayland session (asked for)")};
        return {Kind::Demo, {}, QStringLiteral("Desktop: the demo desktop; the Wayland session was asked for but there is none")};
    }
    if (setting == x11Setting) {
        if (onX11)
            return {Kind::X11, {}, QStringLiteral("Desktop: the X11 desktop (asked for)")};
        return {Kind::Demo, {},
                QStringLiteral("Desktop: the demo desktop; the X11 desktop was asked for but the program shows on \"%1\"")
                    .arg(windowSystem)};
    }
    if (setting == demoSetting)
        return {Kind::Demo, {}, QStringLiteral("Desktop: the demo desktop (asked for)")};
    if (!setting.isEmpty())
        return {Kind::File, setting, QStringLiteral("Desktop: the simulated desktop of the file given")};
    if (waylandSession)
        return {Kind::Wayland, {}, QStringLiteral("Desktop: the Wayland session (WAYLAND_DISPLAY is set)")};
    if (onX11 && windowManagerRuns)
        return {Kind::X11, {}, QStringLiteral("Desktop: the X11 desktop of the running window manager")};
    return {Kind::Demo, {},
            onX11 ? QStringLiteral("Desktop: the demo desktop; no window manager runs on the X11 display")
                  : QStringLiteral("Desktop: the demo desktop; the \"%1\" platform has no desktop to read").arg(windowSystem)};
}

QString DesktopChoice::simulatedDesktopPath(const QString& demoPath) const
{
    return kind == Kind::File ? fixturePath : demoPath;
}

std::expected<LoadedDesktop, QString> loadDesktop(const DesktopRequest& request)
{
    const bool waylandSession = !request.waylandDisplay.isEmpty();
    // The X server is asked only when its desktop may be the one chosen (on Wayland: XWayland's).
    const bool mayUseX11 = request.windowSystem == x11WindowSystem
                           && (request.setting.isEmpty() || request.setting == x11Setting
                               || (request.setting == waylandSetting && waylandSession));
    std::shared_ptr<platform::X11DesktopConnection> connection =
        mayUseX11 ? platform::X11DesktopConnection::connect(request.displayName) : nullptr;
    LoadedDesktop loaded;
    loaded.choice = DesktopChoice::choose(request.setting, request.windowSystem, connection && connection->hasWindowManager(),
                                          waylandSession);
    if (loaded.choice.kind == DesktopChoice::Kind::X11 && !connection)
        loaded.choice = {DesktopChoice::Kind::Demo, {}, QStringLiteral("Desktop: the demo desktop; no X11 server answers")};
    if (loaded.choice.kind == DesktopChoice::Kind::X11 && request.windowManagerWait)
        loaded.choice.note = QStringLiteral("Desktop: the X11 desktop of the window manager that started after the program; the start "
                                            "waited %1 s for it")
                                 .arg(QString::number(double(request.windowManagerWait->count()) / 1000.0, 'f', 1));
    // The compositor's list of toplevels, where it offers one.
    std::shared_ptr<platform::WaylandToplevelList> toplevels;
    if (loaded.choice.kind == DesktopChoice::Kind::Wayland) {
        toplevels = platform::WaylandToplevelList::connect(request.waylandDisplay);
        const QString name = desktopName(request.currentDesktop);
        const QString compositor = name.isEmpty() ? QStringLiteral("the compositor") : name;
        if (toplevels && toplevels->protocol() == platform::WaylandToplevelList::Protocol::plasma)
            loaded.choice.note += QStringLiteral("; %1 lists its windows (Plasma window management)").arg(compositor);
        else if (toplevels && toplevels->hasToplevelManager())
            loaded.choice.note += QStringLiteral("; %1 lists its windows (wlr foreign toplevels)").arg(compositor);
        else if (toplevels && name == QLatin1String("KDE Plasma"))
            loaded.choice.note += QStringLiteral("; KDE Plasma does not list its windows to this program (it does to those whose "
                                                 "desktop entry names org_kde_plasma_window_management in "
                                                 "X-KDE-Wayland-Interfaces)");
        else if (toplevels)
            loaded.choice.note += QStringLiteral("; %1 does not list its windows to applications").arg(compositor);
        else
            loaded.choice.note += QStringLiteral("; no Wayland compositor answers on \"%1\"").arg(QString::fromLocal8Bit(request.waylandDisplay));
        loaded.choice.note += connection ? QStringLiteral("; X11 (XWayland) windows through X11")
                                         : QStringLiteral("; no XWayland: no X11 windows are listed");
    }
    loaded.notes << loaded.choice.note;
    // Through XWayland the program's panel, drawers and edge strips place themselves where the
    // compositor's X window manager would not keep their places.
    const QString windowManager = connection && loaded.choice.kind == DesktopChoice::Kind::Wayland ? connection->windowManagerName() : QString();
    OwnWindowPlacement::setPlacesItself(!windowManager.isEmpty() && !OwnWindowPlacement::windowManagerKeepsPlaces(windowManager));
    OwnWindowPlacement::setThroughXWayland(connection && loaded.choice.kind == DesktopChoice::Kind::Wayland
                                           && request.windowSystem == x11WindowSystem);
    // KWin hides the tool windows of a program that is not the active one.
    const bool ownX11Windows = connection && loaded.choice.isOwnDesktop() && request.windowSystem == x11WindowSystem;
    const QString x11WindowManager = !ownX11Windows ? QString() : !windowManager.isEmpty() ? windowManager : connection->windowManagerName();
    OwnWindowPlacement::setToolWindowsHideWhenInactive(OwnWindowPlacement::windowManagerHidesInactiveTools(x11WindowManager));
    if (OwnWindowPlacement::toolWindowsHideWhenInactive())
        loaded.notes << QStringLiteral("Windows: the window manager (\"%1\") hides the tool windows of inactive programs; "
                                       "the panel and the drawers are frameless dialogs it keeps shown")
                            .arg(x11WindowManager);
    if (OwnWindowPlacement::placesItself())
        loaded.notes << QStringLiteral("Windows: XWayland's window manager (\"%1\") floats tool windows in the middle of the output; "
                                       "the panel, the drawers and the edge strips place themselves past it")
                            .arg(windowManager);

    if (loaded.choice.isOwnDesktop()) {
        // The user's own desktop is made of its own services alone: every member below is real or
        // stays empty; the demo desktop's file is never opened here.
        loaded.platform = {};
        loaded.platform.displays = request.realDisplays ? request.realDisplays : std::make_shared<platform::QtDisplays>();
        // What is simulated on every desktop (Platform::simulatedOnEveryDesktop).
        loaded.platform.preferenceDomains = request.preferenceDomains;
    } else {
        loaded.simulatedDesktopPath = loaded.choice.simulatedDesktopPath(request.demoPath);
        if (loaded.simulatedDesktopPath.isEmpty())
            return std::unexpected(QStringLiteral("Quaymark: the demo desktop Demo/desktop.json is missing"));
        auto simulated = platform::SimulatedDesktop::fromFile(loaded.simulatedDesktopPath);
        if (!simulated)
            return std::unexpected(simulated.error().message());
        if (request.preferenceDomains)
            (*simulated)->usePreferenceDomains(request.preferenceDomains);
        loaded.platform = (*simulated)->platform();
        if (request.realDisplays)
            loaded.platform.displays = request.realDisplays;
    }
    // The program's own windows on an X server: a compositing manager may run there or not (and
    // start or stop later). XWayland's windows are the Wayland compositor's to blend.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !waylandSession) {
        loaded.platform.ownWindowCompositing = platform::X11OwnWindowCompositing::connect(request.displayName);
        if (loaded.platform.ownWindowCompositing && !loaded.platform.ownWindowCompositing->isCompositing())
            loaded.notes << QStringLiteral("Windows: no compositing manager runs; translucent windows are shaped to what they paint");
    }

    if (loaded.choice.isOwnDesktop()) {
        const bool wayland = loaded.choice.kind == DesktopChoice::Kind::Wayland;
        const auto primary = loaded.platform.displays ? loaded.platform.displays->primaryDisplay() : std::nullopt;
        // The server's pixels become the screens' points.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const auto scale = platform::X11PointScale::of(screen ? screen->devicePixelRatio() : 1.0);
        // The user's own applications, without the demo desktop's: one index of their desktop
        // entries, followed by every walk of the catalogue, names windows and launches them too.
        auto catalogue = std::make_shared<platform::DesktopEntryApplicationCatalogue>(
            platform::DesktopEntryApplicationCatalogue::optionsFromEnvironment());
        (void)catalogue->entries();
        // The X11 applications are real processes: the kernel describes them.
        auto processRecords = std::make_shared<platform::ProcFileProcessRecords>();
        // On Wayland without XWayland the X11 workspace lists nothing and only opens applications.
        auto x11Workspace = std::make_shared<platform::X11Workspace>(connection, catalogue->index(), processRecords);
        x11Workspace->useAppBindings(std::make_shared<platform::XdgAppBindings>());
        // Applications with only a tray item join as accessories, where the session bus has a
        // tray watcher.
        const QDBusConnection sessionBus = request.sessionBus.value_or(QDBusConnection::sessionBus());
        if (sessionBus.isConnected()) {
            auto* tray = new platform::StatusNotifierItems(sessionBus, std::chrono::milliseconds(1500), x11Workspace.get());
            QObject::connect(tray, &platform::StatusNotifierItems::processesChanged, x11Workspace.get(),
                             [raw = x11Workspace.get(), tray] { raw->setTrayProcesses(tray->processes()); });
            tray->refresh();
        }
        std::shared_ptr<platform::X11WindowServer> x11WindowServer;
        if (connection)
            x11WindowServer = std::make_shared<platform::X11WindowServer>(
                connection, primary ? primary->id : 0, platform::X11WindowPictures::connect(request.displayName), scale);
        auto actions = connection ? platform::X11WindowActions::connect(request.displayName) : nullptr;
        // A read pass of the main thread takes the desktop's snapshot, which its events keep.
        if (actions)
            actions->followDesktop(connection);
        std::shared_ptr<platform::WaylandWindowActions> waylandActions;
        if (wayland) {
            const QStringList ownAppIds{QGuiApplication::desktopFileName(), QCoreApplication::applicationName(),
                                        QCoreApplication::applicationName().toLower()};
            auto desktop = std::make_shared<platform::WaylandDesktop>(toplevels, connection, ownAppIds);
            auto workspace = std::make_shared<platform::WaylandWorkspace>(desktop, x11Workspace, catalogue->index());
            // Pictures of native windows through screencopy, on a connection of its own.
            std::shared_ptr<platform::WaylandScreencopy> screencopy =
                toplevels && toplevels->hasToplevelManager() ? platform::WaylandScreencopy::create(request.waylandDisplay) : nullptr;
            platform::WaylandWindowServer::Picture picture;
            platform::WaylandWindowServer::PictureRefusal pictureRefusal;
            // KWin offers no screencopy but pictures of single windows through its D-Bus.
            std::shared_ptr<platform::KWinScreenShot> kwinScreenShot;
            if (screencopy)
                picture = [screencopy, own = std::make_shared<OwnWindowFrames>()](const platform::WaylandNativeWindow& window) {
                    return screencopy->windowPicture(window, own->frames());
                };
            else if (toplevels && toplevels->protocol() == platform::WaylandToplevelList::Protocol::plasma && sessionBus.isConnected()) {
                kwinScreenShot = std::make_shared<platform::KWinScreenShot>(sessionBus);
                picture = [kwinScreenShot, said = std::make_shared<std::atomic_bool>(false)](
                              const platform::WaylandNativeWindow& window) -> std::optional<QImage> {
                    auto taken = kwinScreenShot->windowPicture(window.uuid);
                    if (taken)
                        return std::move(*taken);
                    // A refusal is said once; other failures leave the window's icon card.
                    if (kwinScreenShot->refused() && !said->exchange(true))
                        QuaymarkDiagnostics::error(QStringLiteral("Window pictures: ") + taken.error());
                    return std::nullopt;
                };
                // The card says it too, under the window's icon.
                pictureRefusal = [kwinScreenShot] {
                    return kwinScreenShot->refused()
                               ? QuaymarkL10n::string(QStringLiteral("windowPreview.kwinRefusesPictures"),
                                                      QStringLiteral("KWin shares window pictures only with the installed program"))
                               : QString();
                };
            }
            loaded.platform.windowServer = std::make_shared<platform::WaylandWindowServer>(
                desktop, x11WindowServer, workspace, primary ? primary->id : 0, picture, pictureRefusal);
            waylandActions = std::make_shared<platform::WaylandWindowActions>(desktop, actions);
            loaded.platform.workspace = workspace;
            if (!desktop->listsToplevels())
                loaded.windowListNote = windowListNoteFor(request.currentDesktop);
            const qsizetype desktops = toplevels ? toplevels->virtualDesktops().size() : 0;
            loaded.notes << (desktops > 0 ? QStringLiteral("Spaces: the compositor's %1 virtual desktops").arg(desktops)
                                          : QStringLiteral("Spaces: one; the compositor tells no virtual desktops"));
            loaded.notes << (screencopy       ? QStringLiteral("Window pictures: native Wayland windows through screencopy, X11 ones through X11")
                             : kwinScreenShot ? QStringLiteral("Window pictures: native Wayland windows through KWin's screenshot interface, X11 ones through X11")
                                              : QStringLiteral("Window pictures: X11 windows only; native Wayland windows show their icon card"));
        } else {
            loaded.platform.workspace = x11Workspace;
            loaded.platform.windowServer = x11WindowServer;
        }
        loaded.platform.processRecords = std::move(processRecords);
        loaded.platform.applicationCatalogue = std::move(catalogue);
        // The desktop's pinned applications fill the dock row on the first run.
        loaded.platform.pinnedApplications = platform::DesktopPinnedApplications::fromEnvironment(loaded.platform.applicationCatalogue);
        // Displays are known by their monitors' EDID.
        if (connection)
            loaded.platform.displayUUID = platform::X11DisplayEdids::uuidFunction(request.displayName);
        // The applications' windows answer through the window manager (the compositor's list on
        // Wayland), what is inside them through AT-SPI where the session's accessibility is on and
        // the application answers.
        if (actions || waylandActions) {
            platform::AtspiAccessibility::Options atspiOptions;
            atspiOptions.pixelsPerPoint = scale.pixelsPerPoint;
            auto atspi = std::make_shared<platform::AtspiAccessibility>(sessionBus, atspiOptions);
            atspi->start();
            loaded.atspi = atspi;
            // The Accessibility permission is the session's switch, which the user turns on.
            platform::AtspiAccessibilitySwitch::Options switchOptions;
            switchOptions.environment = request.toolEnvironment;
            auto accessibilitySwitch = std::make_shared<platform::AtspiAccessibilitySwitch>(sessionBus, switchOptions);
            accessibilitySwitch->start();
            loaded.platform.accessibilitySwitch = std::move(accessibilitySwitch);
            if (waylandActions)
                loaded.platform.accessibility = std::make_shared<platform::WaylandWindowAccessibility>(waylandActions, atspi, scale, atspi);
            else
                loaded.platform.accessibility = std::make_shared<platform::X11WindowAccessibility>(actions, atspi, scale, atspi);
            if (actions)
                if (auto keys = platform::X11KeyEvents::connect(actions, nullptr, request.displayName))
                    loaded.platform.keyEvents = std::move(keys);
        }
        // Full Disk Access: can this process open the user's home (a sandbox or a security profile
        // refuses it); screen pictures need no grant under X11.
        loaded.platform.permissions = std::make_shared<platform::X11DesktopPermissions>(
            nullptr, platform::X11DesktopPermissions::defaultProbePath());
        // Scripts find no interpreter here: the demo desktop's applications never answer them.
        loaded.platform.scriptRunner = std::make_shared<platform::MissingInterpreterScriptRunner>();
        // This desktop has no network-configuration tool to ask for the VPN client's state, so the
        // VPN is not read here (networkConfiguration stays empty).
        loaded.notes << (wayland ? QStringLiteral("Accessibility: the applications' windows answer through the compositor (X11 "
                                                  "ones through X11 where it lists none), their contents through AT-SPI while "
                                                  "the session's accessibility is on")
                                 : QStringLiteral("Accessibility: the X11 applications' windows answer through the window manager, "
                                                  "their contents through AT-SPI while the session's accessibility is on"));
    }
    // Without XWayland the program's own windows are the compositor's to place: the list says so.
    if (loaded.choice.kind == DesktopChoice::Kind::Wayland && request.windowSystem == QLatin1String("wayland")) {
        const QString placed = QuaymarkL10n::string(
            "runningApps.waylandOwnWindows",
            "Without XWayland this compositor places Quaymark's panel like any other window: it may not keep to the "
            "screen's edge or come back there. A session with XWayland keeps it there.");
        loaded.windowListNote = loaded.windowListNote.isEmpty() ? placed : loaded.windowListNote + u' ' + placed;
    }
    // The words the About page and the running-apps list say of this desktop.
    QuaymarkDesktopWords::setDesktopNote(loaded.choice.note);
    QuaymarkDesktopWords::setWindowListNote(loaded.windowListNote);
    return loaded;
}

} // namespace quaymark
