#pragma once

#include "Platform/Workspace/EventMonitor.hpp"

#include <QPointF>

#include <optional>

namespace quaymark {

// The first look at an event of another application: only tab shortcuts and clicks pass, and a
// key event that does not pass is dropped on the spot (nothing about it is logged or kept).
namespace BrowserTabInteractionFilter {

// Left-mouse-down, key-down and other-mouse-down.
inline constexpr quint64 monitorMask = platform::eventMask(platform::GlobalEventType::LeftMouseDown)
    | platform::eventMask(platform::GlobalEventType::KeyDown)
    | platform::eventMask(platform::GlobalEventType::OtherMouseDown);

// Key codes that count with Command: W, R, T, N, the digits 1 to 0 and the two arrows.
bool isCommandKeyCode(quint16 keyCode);
inline constexpr quint16 tabKeyCode = 48;

bool passes(const platform::GlobalEvent& event);

struct Interaction {
    unsigned eventTypeRaw = 0;
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    std::optional<QPointF> mouseLocation;
};

} // namespace BrowserTabInteractionFilter

} // namespace quaymark
