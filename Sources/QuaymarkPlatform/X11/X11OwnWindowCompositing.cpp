#include "X11/X11OwnWindowCompositing.hpp"

#include "X11/X11Properties.hpp"
#include "X11/X11Screen.hpp"

#include <QGuiApplication>
#include <QSocketNotifier>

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
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    xcb_connection_t* connection = screen.connection;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    X11Reply<xcb_xfixes_query_version_reply_t> version(
        extension && extension->present ? xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr)
                                        : nullptr,
        &std::free);
    const QByteArray name = selectionName(screen.number);
    X11Reply<xcb_intern_atom_reply_t> atom(
        version ? xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr)
                : nullptr,
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // Selected before the owner is read, so a change in between is told too.
    xcb_xfixes_select_selection_input(connection, screen.root, atom->atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
    if (!owner) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::shared_ptr<X11OwnWindowCompositing>(
        new X11OwnWindowCompositing(connection, atom->atom, extension->first_event, owner->owner != XCB_WINDOW_NONE));
}

X11OwnWindowCompositing::X11OwnWindowCompositing(xcb_connection_t* connection, quint32 selection, quint8 firstEvent, bool compositing)
    : m_connection(connection), m_selection(selection), m_firstEvent(firstEvent), m_compositing(compositing)
{
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // What came in with the replies above waits in the connection's queue.
    readEvents();
}

X11OwnWindowCompositing::~X11OwnWindowCompositing()
{
    delete m_notifier;
    m_notifier = nullptr;
    xcb_disconnect(m_connection);
}

void X11OwnWindowCompositing::readEvents()
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    std::optional<bool> latest;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->selection == m_selection)
                latest = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE;
        }
        std::free(event);
    }
    if (latest && *latest != m_compositing) {
        m_compositing = *latest;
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
