#include "X11/X11OwnWindowCompositing.hpp"

#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"

#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <vector>

namespace quaymark::platform {

QByteArray X11OwnWindowCompositing::selectionName(int screen)
{
    return QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
}

std::shared_ptr<X11OwnWindowCompositing> X11OwnWindowCompositing::connect(const QByteArray& displayName)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    xcb_connection_t* connection = shared->raw();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    X11Reply<xcb_xfixes_query_version_reply_t> version(
        extension && extension->present ? xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr)
                                        : nullptr,
        &std::free);
    const QByteArray name = selectionName(shared->screenNumber());
    X11Reply<xcb_intern_atom_reply_t> atom(
        version ? xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr)
                : nullptr,
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return nullptr;
    // Selected before the owner is read, so a change in between is told too.
    xcb_xfixes_select_selection_input(connection, shared->root(), atom->atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
    if (!owner)
        return nullptr;
    return std::shared_ptr<X11OwnWindowCompositing>(
        new X11OwnWindowCompositing(std::move(shared), atom->atom, extension->first_event, owner->owner != XCB_WINDOW_NONE));
}

X11OwnWindowCompositing::X11OwnWindowCompositing(std::shared_ptr<X11SharedConnection> connection, quint32 selection, quint8 firstEvent,
                                                 bool compositing)
    : m_shared(std::move(connection)), m_selection(selection), m_firstEvent(firstEvent), m_compositing(compositing)
{
    // Selection notices only: no property change.
    m_handler = m_shared->addHandler([this](const xcb_generic_event_t& event) { handleEvent(event); }, QList<quint32>{});
}

X11OwnWindowCompositing::~X11OwnWindowCompositing()
{
    m_shared->removeHandler(m_handler);
}

void X11OwnWindowCompositing::handleEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection != m_selection)
        return;
    const bool compositing = notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify.owner != XCB_WINDOW_NONE;
    if (compositing != m_compositing) {
        m_compositing = compositing;
        Q_EMIT compositingChanged(m_compositing);
    }
}

void X11OwnWindowCompositing::setVisibleShape(quint64 window, const std::optional<QRegion>& visible)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* toolkit = x11 ? x11->connection() : nullptr;
    if (!toolkit || window == 0 || window > 0xffffffffu)
        return;
    const auto id = xcb_window_t(window);
    if (!visible) {
        xcb_shape_mask(toolkit, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
    } else {
        std::vector<xcb_rectangle_t> rectangles;
        rectangles.reserve(std::size_t(visible->rectCount()));
        for (const QRect& rect : *visible) {
            const QRect clipped = rect.intersected(QRect(-32768, -32768, 65535, 65535));
            if (!clipped.isEmpty())
                rectangles.push_back({qint16(clipped.x()), qint16(clipped.y()), quint16(clipped.width()), quint16(clipped.height())});
        }
        xcb_shape_rectangles(toolkit, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             quint32(rectangles.size()), rectangles.data());
    }
    xcb_flush(toolkit);
}

} // namespace quaymark::platform
