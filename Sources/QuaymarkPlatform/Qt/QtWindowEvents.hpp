#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Workspace/Display.hpp"

#include <optional>

namespace quaymark::platform {

// The last input event (a mouse button, a key, the wheel) that any of the program's windows
// received, seen through one application-wide event filter. Pointer moves do not count. Main
// thread.
namespace QtWindowEvents {

// Starts recording; later calls, and calls without a QGuiApplication, do nothing.
void install();
// The clock event times are taken from (nullptr: the system clock).
void setClock(const Clock* clock);
// The monotonic time of that clock now.
Duration now();
std::optional<WindowEvent> last();
// Records an event now, as if a window on that display had received it.
void note(std::optional<quint32> windowDisplay);
// How many input events the program's windows received, pointer moves, crossings and drags
// included.
quint64 pointerEvents();

} // namespace QtWindowEvents

} // namespace quaymark::platform
