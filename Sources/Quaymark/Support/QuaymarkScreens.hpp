#pragma once

#include "Platform/Workspace/Display.hpp"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

namespace quaymark {

// One of the program's screens, in the platform layer's form (AppKit screen coordinates).
using QuaymarkDisplay = platform::Display;

// The program's own screens (Qt's) as displays, and the conversions between Qt's global
// coordinates (top-left origin, y down) and AppKit screen coordinates. Main thread.
namespace QuaymarkScreens {

// In the system's order, the primary screen first.
QList<QuaymarkDisplay> displays();
// A stable number per screen (from its name, model and serial), never 0; 0 for no screen.
quint32 displayID(const QScreen* screen);
QScreen* screen(quint32 displayID);

QRectF toAppKit(const QRectF& qtGlobalRect);
QPointF toAppKit(const QPointF& qtGlobalPoint);
QRectF toTopLeft(const QRectF& appKitRect);
QPointF toTopLeft(const QPointF& appKitPoint);

// A window's geometry in Qt's global coordinates for a frame in the AppKit coordinates of a
// display set whose primary display has primaryAppKitFrame; rounded to the nearest pixel.
QRect windowGeometry(const QRectF& appKitFrame, const QRectF& primaryAppKitFrame);

} // namespace QuaymarkScreens

} // namespace quaymark
