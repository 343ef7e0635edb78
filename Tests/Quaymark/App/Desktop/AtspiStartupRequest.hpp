#pragma once
// The desktop request of the start-up tests that read other programs through accessibility: the
// user's own X11 desktop on the test's display, with the private session bus that carries the
// accessibility bus, and GNOME's keys in a backend of the tools' own, never the user's.
#include "App/Desktop/DesktopChoice.hpp"
#include "Support/PrivateAtspiSession.hpp"

namespace quaymark::testing {

inline DesktopRequest atspiX11DesktopRequest(const QByteArray& display, const PrivateAtspiSession& session)
{
    DesktopRequest request;
    request.windowSystem = QStringLiteral("xcb");
    request.setting = QStringLiteral("x11");
    request.displayName = display;
    request.demoPath = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");
    request.sessionBus = session.sessionBus();
    request.toolEnvironment = QStringList{QStringLiteral("GSETTINGS_BACKEND=memory")};
    return request;
}

} // namespace quaymark::testing
