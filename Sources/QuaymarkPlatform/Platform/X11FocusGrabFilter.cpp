#include "Platform/X11FocusGrabFilter.hpp"

#include <QByteArray>

#include <xcb/xcb.h>

namespace quaymark::platform {

bool X11FocusGrabFilter::isGrabFocusOut(const void* xcbEvent)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if (!event || (event->response_type & ~0x80) != XCB_FOCUS_OUT)
        return false;
    const auto* focus = static_cast<const xcb_focus_out_event_t*>(xcbEvent);
    return focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
}

bool X11FocusGrabFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    return eventType == QByteArrayLiteral("xcb_generic_event_t") && isGrabFocusOut(message);
}

} // namespace quaymark::platform
