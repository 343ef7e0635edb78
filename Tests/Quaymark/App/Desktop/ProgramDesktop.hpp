#pragma once

// The desktop as the program's main builds it: the chosen desktop, then the machine's and the
// session's services on top. The buses stay the test's (none unless the request names one), and
// the session's X11 services connect to the request's display.
#include "App/Desktop/DesktopChoice.hpp"
#include "App/Desktop/MachineServices.hpp"
#include "App/Desktop/SessionServices.hpp"

#include "Support/ScopedEnvironmentVariable.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <expected>
#include <optional>

namespace quaymark::testing {

struct ProgramDesktopServices {
    MachineServices machine;
    SessionServices session;
};

inline std::expected<LoadedDesktop, QString> loadProgramDesktop(const DesktopRequest& request, MachineServicesRequest machine = {},
                                                                ProgramDesktopServices* services = nullptr)
{
    // The toolkit's pointer (the offscreen one in these tests) rests where a user's pointer rests
    // while the panel is hidden: away from the panel's edge, at the screen's other side.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().right() - 8, screen->geometry().center().y());
    auto loaded = loadDesktop(request);
    if (!loaded)
        return loaded;
    if (machine.windowSystem.isEmpty())
        machine.windowSystem = request.windowSystem;
    if (machine.displayName.isEmpty())
        machine.displayName = request.displayName;
    if (machine.currentDesktop.isEmpty())
        machine.currentDesktop = request.currentDesktop;
    if (!machine.sessionBus.isConnected() && request.sessionBus)
        machine.sessionBus = *request.sessionBus;
    MachineServices installedMachine = MachineServices::install(*loaded, machine);
    std::optional<ScopedEnvironmentVariable> display;
    if (!request.displayName.isEmpty())
        display.emplace("DISPLAY", request.displayName);
    SessionServicesRequest session;
    session.windowSystem = request.windowSystem;
    session.realDisplay = false; // the buses are the test's
    session.waylandDisplay = request.waylandDisplay;
    session.applicationPath = QStringLiteral("/usr/bin/quaymark");
    SessionServices installedSession = SessionServices::install(*loaded, session);
    if (services)
        *services = {std::move(installedMachine), std::move(installedSession)};
    return loaded;
}

} // namespace quaymark::testing
