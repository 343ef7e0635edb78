#pragma once

#include "Models/WindowLayout/WindowLayout.hpp"
#include "Platform/Workspace/Display.hpp"

#include <QRectF>
#include <QSizeF>

#include <optional>

class QWidget;

namespace quaymark {

// Layout frames and the program's own windows in screen coordinates (origin bottom left of the
// primary display, y up). Main thread for the window functions.
namespace WindowLayoutGeometry {

QRectF frame(WindowLayout layout, const QRectF& visible);
QRectF alignedFrame(WindowLayout layout, const QSizeF& size, const QRectF& visible);

// The window's frame among the displays whose primary display is given (its Qt geometry
// mapped through the primary display's frame).
QRectF ownWindowFrame(const QWidget& window, const std::optional<platform::Display>& primary);
void setOwnWindowFrame(QWidget& window, const QRectF& frame, const std::optional<platform::Display>& primary);
// The window system's number of the window.
quint32 ownWindowNumber(const QWidget& window);

} // namespace WindowLayoutGeometry

} // namespace quaymark
