#include "X11/X11WindowPictures.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>

namespace quaymark::platform {

namespace {

// The deepest a client sits under its top level (openbox: frame, then the client).
constexpr int kX11MaximumNesting = 8;

// A depth-24 window's pixels take 32 bits whose top byte the server leaves as the client drew it
// (core drawing leaves it 0). The image's format calls that byte opaque, and drawing copies it
// into translucent windows as it is: set it, or the picture shows as a hole.
void x11MakeOpaque(unsigned char* pixels, qsizetype stride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + stride * y);
        for (int x = 0; x < width; ++x)
            row[x] |= 0xff000000u;
    }
}

} // namespace

std::shared_ptr<X11WindowPictures> X11WindowPictures::connect(const QByteArray& displayName)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    return std::shared_ptr<X11WindowPictures>(new X11WindowPictures(std::move(shared)));
}

X11WindowPictures::X11WindowPictures(std::shared_ptr<X11SharedConnection> connection)
    : m_shared(std::move(connection)), m_connection(m_shared->raw()), m_root(m_shared->root())
{
    constexpr char wmState[] = "WM_STATE";
    constexpr char wmCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const auto stateCookie = xcb_intern_atom(m_connection, 0, sizeof wmState - 1, wmState);
    const auto checkCookie = xcb_intern_atom(m_connection, 0, sizeof wmCheck - 1, wmCheck);
    X11Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(m_connection, stateCookie, nullptr), &std::free);
    X11Reply<xcb_intern_atom_reply_t> check(xcb_intern_atom_reply(m_connection, checkCookie, nullptr), &std::free);
    m_wmState = atom ? atom->atom : 0;
    const quint32 checkAtom = check ? check->atom : 0;
    // A window reframed (a window manager that comes, goes or is replaced takes every window into
    // frames of its own, or gives them back to the root) is looked up afresh. The reparenting of
    // the listed windows comes with the desktop reader's structure events on them; a new window
    // manager's check window names every window's frame stale at once.
    m_shared->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_handler = m_shared->addHandler(
        [this, checkAtom](const xcb_generic_event_t& event) {
            const quint8 type = event.response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY)
                forgetFrame(reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window);
            else if (type == XCB_PROPERTY_NOTIFY && checkAtom != 0
                     && reinterpret_cast<const xcb_property_notify_event_t&>(event).window == m_root
                     && reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == checkAtom)
                forgetFrames();
        },
        {checkAtom});
    // Shared memory spares the socket a picture's megabytes; the server may still refuse a segment
    // (a client on another machine), and then the pictures come through the socket.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
    if (shm && shm->present) {
        X11Reply<xcb_shm_query_version_reply_t> shmVersion(
            xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr), &std::free);
        m_sharedMemory = shmVersion != nullptr;
    }
    m_segments = std::make_shared<X11SharedImageSegments>(m_connection, m_shared);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_composite_id);
    if (!extension || !extension->present)
        return;
    X11Reply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(m_connection, xcb_composite_query_version(m_connection, 0, 4), nullptr), &std::free);
    // NameWindowPixmap came with 0.2.
    if (!version || (version->major_version == 0 && version->minor_version < 2))
        return;
    X11Reply<xcb_generic_error_t> error(
        xcb_request_check(m_connection, xcb_composite_redirect_subwindows_checked(m_connection, m_root,
                                                                                 XCB_COMPOSITE_REDIRECT_AUTOMATIC)),
        &std::free);
    m_composited = !error;
}

X11WindowPictures::~X11WindowPictures()
{
    m_shared->removeHandler(m_handler);
    // The shared connection stays: the redirection ends here. Segments of pictures still held
    // keep the connection until they go.
    if (m_composited) {
        xcb_composite_unredirect_subwindows(m_connection, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_flush(m_connection);
    }
}

void X11WindowPictures::forgetFrame(quint32 window)
{
    const std::lock_guard lock(m_lock);
    m_frames.remove(window);
    ++m_framesGeneration;
}

void X11WindowPictures::forgetFrames()
{
    const std::lock_guard lock(m_lock);
    m_frames.clear();
    ++m_framesGeneration;
}

quint32 X11WindowPictures::topLevel(quint32 window) const
{
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_lock);
        if (const auto found = m_frames.constFind(window); found != m_frames.constEnd())
            return *found;
        generation = m_framesGeneration;
    }
    quint32 current = window;
    for (int depth = 0; depth < kX11MaximumNesting; ++depth) {
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, current), nullptr),
                                              &std::free);
        if (!tree)
            return 0;
        if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE) {
            // A window that is its own top level is not kept: a window manager may frame it at
            // any moment (one that starts, or replaces another), and nothing then fails on it.
            // Nor one looked up while a reframing was heard.
            const std::lock_guard lock(m_lock);
            if (current == window || generation != m_framesGeneration)
                return current;
            if (m_frames.size() >= maximumFrames)
                m_frames.clear();
            m_frames.insert(window, current);
            return current;
        }
        current = tree->parent;
    }
    return 0;
}

std::optional<QImage> X11WindowPictures::picture(quint32 window) const
{
    const quint32 frame = topLevel(window);
    if (frame == 0)
        return std::nullopt;
    // One round trip for what decides whether there is a picture, the frame's pixmap named with it.
    // The window manager marks a window iconic before its frame is unmapped (openbox animates it away).
    const auto stateCookie = xcb_get_property(m_connection, 0, window, m_wmState, m_wmState, 0, 2);
    const auto attributesCookie = xcb_get_window_attributes(m_connection, frame);
    const xcb_pixmap_t pixmap = m_composited ? xcb_generate_id(m_connection) : 0;
    const auto nameCookie = m_composited ? xcb_composite_name_window_pixmap_checked(m_connection, frame, pixmap) : xcb_void_cookie_t{0};
    // Asked after the name: its error is in by the geometry's reply, no extra round trip.
    const auto geometryCookie = xcb_get_geometry(m_connection, frame);
    X11Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr),
                                                           &std::free);
    X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, geometryCookie, nullptr), &std::free);
    const auto stateReply = x11TakeProperty(m_connection, stateCookie);
    const bool named = m_composited && X11Reply<xcb_generic_error_t>(xcb_request_check(m_connection, nameCookie), &std::free) == nullptr;
    const auto state = x11Word(stateReply.get());
    std::optional<QImage> image;
    // No answer for the client itself: it is gone, though its frame may linger until the window
    // manager sees it.
    if (!attributes || !geometry || !stateReply) {
        // The frame went (a window re-framed keeps its id): look it up afresh next time.
        m_shared->takeEventsSoon(); // errors of unchecked requests, events read on the way
        const std::lock_guard lock(m_lock);
        m_frames.remove(window);
    } else if (attributes->map_state == XCB_MAP_STATE_VIEWABLE && state != x11IconicState && (named || !m_composited)) {
        image = read(named ? pixmap : frame, geometry->width, geometry->height, geometry->depth);
    }
    if (named) {
        xcb_free_pixmap(m_connection, pixmap);
        xcb_flush(m_connection);
    }
    return image;
}

std::optional<QImage> X11WindowPictures::read(quint32 drawable, int width, int height, int depth) const
{
    if (width <= 0 || height <= 0 || (depth != 24 && depth != 32)
        || xcb_get_setup(m_connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return std::nullopt;
    if (m_sharedMemory.load()) {
        if (std::optional<QImage> shared = readShared(drawable, width, height, depth))
            return shared;
    }
    auto* reply = xcb_get_image_reply(m_connection,
                                      xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, std::uint16_t(width),
                                                    std::uint16_t(height), ~0u),
                                      nullptr);
    m_shared->takeEventsSoon(); // errors of unchecked requests, events read on the way
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_image_data_length(reply);
    const qsizetype stride = qsizetype(width) * 4; // 24 and 32 deep pixels take 32 bits
    if (length < stride * height) {
        std::free(reply);
        return std::nullopt;
    }
    if (depth == 24)
        x11MakeOpaque(xcb_get_image_data(reply), stride, width, height);
    // The picture stays in the reply, which goes with the image.
    return QImage(xcb_get_image_data(reply), width, height, stride,
                  depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, &std::free, reply);
}

std::optional<QImage> X11WindowPictures::readShared(quint32 drawable, int width, int height, int depth) const
{
    const qsizetype stride = qsizetype(width) * 4;
    const size_t bytes = size_t(stride) * size_t(height);
    if (bytes > maximumSharedBytes)
        return std::nullopt;
    // A segment of its own for each picture being read: pictures may be read on several threads at once.
    const X11SharedImageSegments::Taken taken = m_segments->take(bytes);
    if (taken.refused)
        m_sharedMemory.store(false);
    if (!taken.segment)
        return std::nullopt;
    X11Reply<xcb_shm_get_image_reply_t> reply(
        xcb_shm_get_image_reply(m_connection,
                                xcb_shm_get_image(m_connection, drawable, 0, 0, std::uint16_t(width), std::uint16_t(height), ~0u,
                                                  XCB_IMAGE_FORMAT_Z_PIXMAP, taken.segment->server, 0),
                                nullptr),
        &std::free);
    m_shared->takeEventsSoon(); // errors of unchecked requests, events read on the way
    if (!reply || reply->size < bytes) {
        m_segments->giveBack(*taken.segment);
        return std::nullopt;
    }
    if (depth == 24)
        x11MakeOpaque(taken.segment->address, stride, width, height);
    return m_segments->image(*taken.segment, width, height, stride,
                             depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace quaymark::platform
