#include "Support/X11CompositingProbe.hpp"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quaymark::testing {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

X11CompositingProbe::X11CompositingProbe(const QByteArray& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_rootVisual = screens.data->root_visual;
    m_screen = screenNumber;
}

X11CompositingProbe::~X11CompositingProbe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11CompositingProbe::paintRoot(const QColor& color)
{
    if (!m_connection)
        return;
    // A TrueColor root of 24 bits: the pixel is the colour's RGB.
    const quint32 pixel = quint32(color.rgb()) & 0xffffffu;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
                                            &std::free);
}

std::optional<QRegion> X11CompositingProbe::boundingShape(quint32 window)
{
    if (!m_connection)
        return std::nullopt;
    Reply<xcb_shape_query_extents_reply_t> extents(
        xcb_shape_query_extents_reply(m_connection, xcb_shape_query_extents(m_connection, window), nullptr), &std::free);
    if (!extents || !extents->bounding_shaped)
        return std::nullopt;
    Reply<xcb_shape_get_rectangles_reply_t> rectangles(
        xcb_shape_get_rectangles_reply(m_connection, xcb_shape_get_rectangles(m_connection, window, XCB_SHAPE_SK_BOUNDING), nullptr),
        &std::free);
    if (!rectangles)
        return std::nullopt;
    QRegion region;
    const xcb_rectangle_t* items = xcb_shape_get_rectangles_rectangles(rectangles.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(rectangles.get());
    for (int i = 0; i < count; ++i)
        region += QRect(items[i].x, items[i].y, items[i].width, items[i].height);
    return region;
}

bool X11CompositingProbe::takeCompositingSelection()
{
    if (!m_connection)
        return false;
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(m_screen);
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(name.size()), name.constData()), nullptr), &std::free);
    if (!atom)
        return false;
    if (!m_owner) {
        m_owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_owner, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          m_rootVisual, 0, nullptr);
    }
    xcb_set_selection_owner(m_connection, m_owner, atom->atom, XCB_CURRENT_TIME);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr), &std::free);
    return owner && owner->owner == m_owner;
}

void X11CompositingProbe::releaseCompositingSelection()
{
    if (!m_connection || !m_owner)
        return;
    // The owner's window goes, as it does when a compositing manager exits.
    xcb_destroy_window(m_connection, m_owner);
    m_owner = 0;
    xcb_flush(m_connection);
}

} // namespace quaymark::testing
