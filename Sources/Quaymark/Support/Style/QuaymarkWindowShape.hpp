#pragma once

#include "Platform/Workspace/OwnWindowCompositing.hpp"

#include <QImage>
#include <QRegion>

#include <memory>

class QWidget;

namespace quaymark {

// The program's translucent top-level windows (tooltips, drawers, menus, cards with rounded
// corners) where no compositing manager blends them: each is shaped to what it paints and paints
// on an opaque ground, so nothing of its transparent parts shows black. With a compositing
// manager they stay translucent; a manager that starts or stops later is followed. An opaque
// window that inherited a transparent ground (a menu or tooltip of such a window's views) gets an
// opaque one, with or without a compositing manager. Main thread.
namespace QuaymarkWindowShape {

// Pixels at least this opaque belong to a window's shape; fainter ones (soft shadows) do not.
inline constexpr int kShapeAlpha = 64;

// The rules for the program's windows from now on (none: they stay as they are).
void install(std::shared_ptr<platform::OwnWindowCompositing> compositing);
void uninstall();
// Whether windows are being shaped now (installed, and no compositing manager runs).
bool isShaping();

// The part of a window's rendering (premultiplied ARGB, transparent where nothing is painted)
// that its shape keeps, in the rendering's pixels.
QRegion visibleRegion(const QImage& rendering);
// The shape last given to the window; none when it is not shaped.
std::optional<QRegion> shapeOf(const QWidget* window);

} // namespace QuaymarkWindowShape

} // namespace quaymark
