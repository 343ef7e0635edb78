#include "App/Desktop/DesktopChoice.hpp"

#include "Files/ProcFileProcessRecords.hpp"
#include "Freedesktop/AtspiAccessibility.hpp"
#include "Freedesktop/AtspiAccessibilitySwitch.hpp"
#include "Freedesktop/DesktopEntryApplicationCatalogue.hpp"
#include "Freedesktop/DesktopPinnedApplications.hpp"
#include "Freedesktop/StatusNotifierItems.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11DisplayEdids.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "X11/X11DesktopPermissions.hpp"
#include "X11/X11KeyEvents.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowPictures.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

namespace quaymark {

namespace {

const QLatin1String x11Setting("x11");
const QLatin1String demoSetting("demo");
const QLatin1String x11WindowSystem("xcb");

} // namespace

DesktopChoice DesktopChoice::choose(const QString& setting, const QString& windowSystem, bool windowManagerRuns)
{
    const bool onX11 = windowSystem == x11WindowSystem;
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
    // The X server is asked only when its desktop may be the one chosen.
    const bool mayUseX11 = request.windowSystem == x11WindowSystem
                           && (request.setting.isEmpty() || request.setting == x11Setting);
    std::shared_ptr<platform::X11DesktopConnection> connection =
        mayUseX11 ? platform::X11DesktopConnection::connect(request.displayName) : nullptr;
    LoadedDesktop loaded;
    loaded.choice = DesktopChoice::choose(request.setting, request.windowSystem, connection && connection->hasWindowManager());
    if (loaded.choice.kind == DesktopChoice::Kind::X11 && !connection)
        loaded.choice = {DesktopChoice::Kind::Demo, {}, QStringLiteral("Desktop: the demo desktop; no X11 server answers")};
    loaded.notes << loaded.choice.note;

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

    if (loaded.choice.kind == DesktopChoice::Kind::X11) {
        // The program's copies test the home folder and may record the screen, as this one does.
        (*simulated)->permissions().setFreshProcessReadsSystem(true);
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
        auto workspace = std::make_shared<platform::X11Workspace>(connection, catalogue->index(), processRecords);
        // Applications with only a tray item join as accessories, where the session bus has a
        // tray watcher.
        const QDBusConnection sessionBus = request.sessionBus.value_or(QDBusConnection::sessionBus());
        if (sessionBus.isConnected()) {
            auto* tray = new platform::StatusNotifierItems(sessionBus, std::chrono::milliseconds(1500), workspace.get());
            QObject::connect(tray, &platform::StatusNotifierItems::processesChanged, workspace.get(),
                             [raw = workspace.get(), tray] { raw->setTrayProcesses(tray->processes()); });
            tray->refresh();
        }
        loaded.platform.workspace = workspace;
        loaded.platform.processRecords = std::move(processRecords);
        loaded.platform.applicationCatalogue = std::move(catalogue);
        // The desktop's pinned applications fill the dock row on the first run.
        loaded.platform.pinnedApplications = platform::DesktopPinnedApplications::fromEnvironment(loaded.platform.applicationCatalogue);
        loaded.platform.windowServer = std::make_shared<platform::X11WindowServer>(
            connection, primary ? primary->id : 0, platform::X11WindowPictures::connect(request.displayName), scale);
        // Displays are known by their monitors' EDID.
        loaded.platform.displayUUID = platform::X11DisplayEdids::uuidFunction(request.displayName);
        // The X11 applications' windows answer through the window manager, what is inside them
        // through AT-SPI where the session's accessibility is on and the application answers;
        // the demo desktop's browsers keep their simulated trees.
        if (auto actions = platform::X11WindowActions::connect(request.displayName)) {
            platform::AtspiAccessibility::Options atspiOptions;
            atspiOptions.pixelsPerPoint = scale.pixelsPerPoint;
            auto atspi = std::make_shared<platform::AtspiAccessibility>(sessionBus, loaded.platform.accessibility, atspiOptions);
            atspi->start();
            // The Accessibility permission is the session's switch, which the user turns on.
            platform::AtspiAccessibilitySwitch::Options switchOptions;
            switchOptions.environment = request.toolEnvironment;
            auto accessibilitySwitch = std::make_shared<platform::AtspiAccessibilitySwitch>(sessionBus, switchOptions);
            accessibilitySwitch->start();
            loaded.platform.accessibilitySwitch = std::move(accessibilitySwitch);
            loaded.platform.accessibility = std::make_shared<platform::X11WindowAccessibility>(actions, atspi, scale, atspi);
            if (auto keys = platform::X11KeyEvents::connect(actions, loaded.platform.keyEvents, request.displayName))
                loaded.platform.keyEvents = std::move(keys);
        }
        // Full Disk Access: can this process open the user's home (a sandbox or a security profile
        // refuses it); screen pictures need no grant under X11.
        loaded.platform.permissions = std::make_shared<platform::X11DesktopPermissions>(
            loaded.platform.permissions, platform::X11DesktopPermissions::defaultProbePath());
        loaded.notes << QStringLiteral(
            "Accessibility: the X11 applications' windows answer through the window manager, their contents through AT-SPI "
            "while the session's accessibility is on");
    }
    return loaded;
}

} // namespace quaymark
