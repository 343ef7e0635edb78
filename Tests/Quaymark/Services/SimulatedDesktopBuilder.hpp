#pragma once

#include "Models/Apps/WindowInfo.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QRectF>

#include <memory>

// Small desktops built in code for the service tests.
namespace desktopbuilder {

using namespace quaymark::platform;

inline SimulatedApplication app(qint32 pid, const QString& bundleIdentifier, const QString& name,
                                const QString& bundlePath = {}, ActivationPolicy policy = ActivationPolicy::Regular)
{
    SimulatedApplication application;
    application.info.pid = pid;
    application.info.bundleIdentifier = bundleIdentifier;
    application.info.name = name;
    application.info.bundlePath = bundlePath.isEmpty() && !bundleIdentifier.isEmpty()
        ? QStringLiteral("/Applications/%1.app").arg(name)
        : bundlePath;
    application.info.activationPolicy = policy;
    application.isRunning = pid != 0;
    return application;
}

inline SimulatedWindow window(quint32 number, qint32 pid, const QString& title, const QRectF& bounds)
{
    SimulatedWindow w;
    w.number = number;
    w.ownerPid = pid;
    w.title = title;
    w.bounds = bounds;
    return w;
}

// A desktop that trusts the program for accessibility and shows window titles.
inline SimulatedDesktopState trustedState()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.frame = QRectF(0, 0, 1512, 982);
    display.display.visibleFrame = QRectF(0, 0, 1512, 950);
    display.display.isPrimary = true;
    state.displays.append(display);
    state.permissions.accessibility = PermissionStatus::Allowed;
    state.permissions.screenRecording = PermissionStatus::Allowed;
    return state;
}

// The window numbers of a list, in its order.
inline QList<quint32> numbers(const QList<quaymark::WindowInfo>& windows)
{
    QList<quint32> result;
    for (const auto& w : windows)
        result << w.id;
    return result;
}

inline std::shared_ptr<SimulatedDesktop> make(SimulatedDesktopState state)
{
    return std::make_shared<SimulatedDesktop>(std::move(state));
}

} // namespace desktopbuilder
