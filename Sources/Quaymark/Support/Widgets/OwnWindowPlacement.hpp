#pragma once

#include <QString>
#include <Qt>

namespace quaymark::OwnWindowPlacement {

// Whether the program places its panel, drawers and edge strips itself, past the X window manager
// (override-redirect windows): where the window manager would not keep their places, as wlroots'
// XWayland one, which floats every tool window in the middle of the output. Set at start, before
// the first window shows; read on the main thread.
bool placesItself();
void setPlacesItself(bool placesItself);

// Whether an X window manager of this name (its check window's _NET_WM_NAME) keeps the places the
// program's windows ask for.
bool windowManagerKeepsPlaces(const QString& windowManagerName);

// The flags of one of those windows. When the program places them itself they pass the window
// manager; one that takes the keyboard is then an ordinary window, not a tool window: the
// compositor gives the keyboard to an unmanaged window it shows or one clicked, but never to a
// tool (utility) window.
Qt::WindowFlags flags(Qt::WindowFlags requested, bool takesKeys);

} // namespace quaymark::OwnWindowPlacement
