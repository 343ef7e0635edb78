#pragma once

#include "Platform/Workspace/Display.hpp"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark::platform {

class X11SharedConnection;

// The monitors' EDID blocks through RandR: what names a display for as long as it is the same
// monitor, whatever connector it is on.
namespace X11DisplayEdids {

// The EDID of the RandR output of that connector name ("HDMI-1"); none without RandR, without such
// an output or when it gives no EDID. On the display's shared connection (empty display: $DISPLAY).
std::optional<QByteArray> edid(const QByteArray& displayName, const QString& connector);
std::optional<QByteArray> edid(X11SharedConnection& connection, const QString& connector);

// A display's UUID: DisplayUUID::nameBased of its output's EDID, else of its connector name. The
// function holds the display's shared connection (opened here, on the calling thread).
std::function<std::optional<QString>(const Display&)> uuidFunction(const QByteArray& displayName);

} // namespace X11DisplayEdids

} // namespace quaymark::platform
