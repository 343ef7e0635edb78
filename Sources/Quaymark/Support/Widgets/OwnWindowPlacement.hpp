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

// Whether the program's windows go through XWayland on a Wayland session, whose X server learns
// of the pointer only over X11 windows: at the screen's edge over the desktop or a Wayland window
// only an X11 window of the program's own there (an edge strip) gets it. Set at start.
bool throughXWayland();
void setThroughXWayland(bool throughXWayland);
// Whether the edge needs the program's strips to see the pointer there.
inline bool needsEdgeStrips()
{
    return placesItself() || throughXWayland();
}
// The flags of an edge strip: past the window manager wherever there are strips (no window
// manager then hides, moves or restacks it as a tool window).
Qt::WindowFlags edgeStripFlags(Qt::WindowFlags requested);

// Whether the X window manager hides the tool windows of a program other than the active one
// (KWin's HideUtilityWindowsForInactive, on by its defaults): there the panel and the drawers are
// frameless dialogs, which it keeps shown. Set at start, before the first window shows.
bool toolWindowsHideWhenInactive();
void setToolWindowsHideWhenInactive(bool hide);
// Whether an X window manager of this name (its check window's _NET_WM_NAME) hides them.
bool windowManagerHidesInactiveTools(const QString& windowManagerName);

// Whether an X window manager of this name (its check window's _NET_WM_NAME) keeps the places the
// program's windows ask for.
bool windowManagerKeepsPlaces(const QString& windowManagerName);

// The flags of one of those windows. When the program places them itself they pass the window
// manager; one that takes the keyboard is then an ordinary window, not a tool window: the
// compositor gives the keyboard to an unmanaged window it shows or one clicked, but never to a
// tool (utility) window. Where the window manager hides inactive programs' tool windows, a tool
// window is a dialog.
Qt::WindowFlags flags(Qt::WindowFlags requested, bool takesKeys);

} // namespace quaymark::OwnWindowPlacement
