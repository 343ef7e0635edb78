#pragma once

#include "Platform/Accessibility/ScriptRequest.hpp"

#include <QJsonObject>
#include <QList>
#include <QRectF>

// What the simulated answers of Chromium-family browsers to scripts have in common.
namespace quaymark::platform {

class SimulatedDesktop;
struct SimulatedApplication;
struct SimulatedBrowserWindow;

namespace SimulatedChromiumScriptSupport {

// The interpreter prints the value of the script followed by a line break.
ScriptResult printed(const QString& value);
// The script's target when it is a running Chromium-family browser.
const SimulatedApplication* runningChromium(const SimulatedDesktop& desktop, const ScriptRequest& request);
// The browser lists its windows front to back.
QList<const SimulatedBrowserWindow*> windowsFrontToBack(const SimulatedDesktop& desktop, const SimulatedApplication& app);
// A window's bounds as the scripts report them.
QJsonObject boundsRecord(const QRectF& bounds);

} // namespace SimulatedChromiumScriptSupport
} // namespace quaymark::platform
