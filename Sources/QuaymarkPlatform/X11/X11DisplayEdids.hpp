#pragma once

#include "Platform/Workspace/Display.hpp"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark::platform {

// The monitors' EDID blocks through RandR: what names a display for as long as it is the same
// monitor, whatever connector it is on.
namespace X11DisplayEdids {

// The EDID of the RandR output of that connector name ("HDMI-1"); none without RandR, without such
// an output or when it gives no EDID. A connection of its own for the call (empty display: $DISPLAY).
std::optional<QByteArray> edid(const QByteArray& displayName, const QString& connector);

// A display's UUID: DisplayUUID::nameBased of its output's EDID, else of its connector name.
std::function<std::optional<QString>(const Display&)> uuidFunction(const QByteArray& displayName);

} // namespace X11DisplayEdids

} // namespace quaymark::platform
