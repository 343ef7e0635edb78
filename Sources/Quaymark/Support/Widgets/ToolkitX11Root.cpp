#include "Support/Widgets/ToolkitX11Root.hpp"

#if QUAYMARK_HAS_XCB
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace quaymark {

ToolkitX11Root ToolkitX11Root::find()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return {};
    return {connection, screen->root};
}

void ToolkitX11Root::addEvents(uint32_t mask) const
{
    if (!connection)
        return;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr), &std::free);
    const uint32_t selected = (attributes ? attributes->your_event_mask : 0) | mask;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &selected);
    xcb_flush(connection);
}

} // namespace quaymark
#endif
