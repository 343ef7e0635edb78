#include "Stores/Browsers/BrowserTabInteractionFilter.hpp"

namespace quaymark::BrowserTabInteractionFilter {

bool isCommandKeyCode(quint16 keyCode)
{
    switch (keyCode) {
    case 13: case 15: case 17: case 45:
    case 18: case 19: case 20: case 21: case 23: case 22: case 26: case 28: case 25: case 29:
    case 123: case 124:
        return true;
    default:
        return false;
    }
}

bool passes(const platform::GlobalEvent& event)
{
    using platform::GlobalEventType;
    switch (event.type) {
    case GlobalEventType::LeftMouseDown:
    case GlobalEventType::RightMouseDown:
    case GlobalEventType::OtherMouseDown:
        return true;
    case GlobalEventType::KeyDown:
        if ((event.modifierFlags & platform::ModifierFlag::Command) && isCommandKeyCode(event.keyCode))
            return true;
        return (event.modifierFlags & platform::ModifierFlag::Control) && event.keyCode == tabKeyCode;
    case GlobalEventType::MouseMoved:
    case GlobalEventType::LeftMouseDragged:
    case GlobalEventType::ScrollWheel:
        return false;
    }
    return false;
}

} // namespace quaymark::BrowserTabInteractionFilter
