#include "Support/Widgets/OwnWindowTaskbarSkip.hpp"

#include "Support/Style/OwnNativeWindow.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#if QUAYMARK_HAS_XCB
#include "Support/Widgets/ToolkitX11Root.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>
#endif

namespace quaymark {

namespace {

#if QUAYMARK_HAS_XCB
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The most states a window's _NET_WM_STATE is read with: a window has a handful.
constexpr quint32 kMaximumStates = 64;
constexpr quint32 kStateAdd = 1;         // _NET_WM_STATE_ADD
constexpr quint32 kApplicationSource = 1; // the message comes from the window's own program
#endif
// The most shown windows kept: the program's own, a few dozen at most.
constexpr qsizetype kMaximumShown = 256;
// How often a shown window asks again for skip states its window manager wrote away, each map.
constexpr int kMaximumAsksAgain = 3;

} // namespace

OwnWindowTaskbarSkip::OwnWindowTaskbarSkip(QObject* parent) : QObject(parent)
{
#if QUAYMARK_HAS_XCB
    const ToolkitX11Root toolkit = ToolkitX11Root::find();
    xcb_connection_t* connection = toolkit.connection;
    if (!connection)
        return;
    static constexpr const char* names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                            "_NET_SUPPORTING_WM_CHECK"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    quint32* atoms[] = {&m_state, &m_skipTaskbar, &m_skipPager, &m_check};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        *atoms[i] = reply ? reply->atom : 0;
    }
    if (!m_state || !m_skipTaskbar || !m_skipPager || !m_check)
        return;
    m_connection = connection;
    m_root = toolkit.root;
    // The root's property changes tell of a new window manager.
    toolkit.addEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
#endif
}

OwnWindowTaskbarSkip::~OwnWindowTaskbarSkip()
{
    if (m_connection && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool OwnWindowTaskbarSkip::skips(Qt::WindowFlags flags)
{
    // Menus and tooltips pass the window manager, no taskbar lists them.
    const Qt::WindowType type = Qt::WindowType(int(flags & Qt::WindowType_Mask));
    if (type == Qt::Popup || type == Qt::ToolTip)
        return false;
    // A window of its own that draws its own frame (settings) is listed as a window.
    if (type == Qt::Window && !(flags & Qt::X11BypassWindowManagerHint))
        return false;
    return (flags & Qt::FramelessWindowHint) || type == Qt::Tool;
}

QWindow* OwnWindowTaskbarSkip::skippingWindow(quint32 window)
{
    // By the window the toolkit shows now: a widget's own id may name the window made before.
    QWindow* own = ownWindowOfNative(WId(window));
    return own && skips(own->flags()) ? own : nullptr;
}

bool OwnWindowTaskbarSkip::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && currentNativeWindow(widget) && skips(widget->windowFlags())) {
            const auto window = quint32(currentNativeWindow(widget));
            // Sent before the toolkit maps the window: its state is set while unmapped.
            if (type == QEvent::Show) {
                markUnmapped(window);
                if (m_shown.size() < kMaximumShown)
                    m_shown.insert(window);
            } else {
                m_shown.remove(window);
            }
        }
    } else if (type == QEvent::WinIdChange && watched->isWidgetType()) {
        // A window made anew: its states before it maps.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && currentNativeWindow(widget) && skips(widget->windowFlags()))
            markUnmapped(quint32(currentNativeWindow(widget)));
    }
    return QObject::eventFilter(watched, event);
}

bool OwnWindowTaskbarSkip::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#if QUAYMARK_HAS_XCB
    if (!m_connection || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto kind = event->response_type & ~0x80;
    // Every window the program maps, made again or not: one that is mapped without its states gets
    // them through the window manager. So does a window whose states were set before it mapped but
    // are gone: a window manager that catches up with the window's earlier withdrawal only after
    // the new map request removes them (a quick hide and show on a busy machine).
    if (kind == XCB_MAP_NOTIFY) {
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        if (map->event == map->window && skippingWindow(map->window)) {
            if (!m_shown.contains(map->window) && m_shown.size() < kMaximumShown)
                m_shown.insert(map->window);
            m_askedAgain.remove(map->window);
            if (m_shown.contains(map->window) && !carriesSkipStates(map->window))
                markShown(map->window);
        }
        return false;
    }
    if (kind == XCB_UNMAP_NOTIFY) {
        const auto* unmap = static_cast<const xcb_unmap_notify_event_t*>(message);
        if (unmap->event == unmap->window) {
            m_shown.remove(unmap->window);
            m_askedAgain.remove(unmap->window);
        }
        return false;
    }
    if (kind != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    // A shown window's states written again without the skip ones: a window manager that keeps a
    // state it does not follow itself (fluxbox's skip-pager) only from the property it read, and
    // read it before the program's own write at the map, writes that read back. Asked again a few
    // times a map, for a window manager that drops them for good.
    if (notify->atom == m_state && m_shown.contains(notify->window) && m_askedAgain.value(notify->window) < kMaximumAsksAgain
        && skippingWindow(notify->window) && !carriesSkipStates(notify->window)) {
        m_askedAgain[notify->window] += 1;
        markShown(notify->window);
        return false;
    }
    // Another window manager: the shown windows tell it their states again.
    if (notify->window == m_root && notify->atom == m_check && notify->state == XCB_PROPERTY_NEW_VALUE)
        for (const quint32 window : std::as_const(m_shown))
            markShown(window);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

std::vector<quint32> OwnWindowTaskbarSkip::states(quint32 window) const
{
    std::vector<quint32> states;
#if QUAYMARK_HAS_XCB
    if (!m_connection)
        return states;
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, m_state, XCB_ATOM_ATOM, 0, kMaximumStates), nullptr),
        &std::free);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto count = std::size_t(xcb_get_property_value_length(reply.get())) / sizeof(xcb_atom_t);
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        states.assign(values, values + std::min<std::size_t>(count, kMaximumStates));
    }
#else
    Q_UNUSED(window);
#endif
    return states;
}

bool OwnWindowTaskbarSkip::carriesSkipStates(quint32 window) const
{
    const std::vector<quint32> now = states(window);
    return std::find(now.cbegin(), now.cend(), m_skipTaskbar) != now.cend()
           && std::find(now.cbegin(), now.cend(), m_skipPager) != now.cend();
}

void OwnWindowTaskbarSkip::markUnmapped(quint32 window)
{
#if QUAYMARK_HAS_XCB
    if (!m_connection)
        return;
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    std::vector<xcb_atom_t> states = this->states(window);
    bool added = false;
    for (const quint32 state : {m_skipTaskbar, m_skipPager})
        if (std::find(states.cbegin(), states.cend(), state) == states.cend()) {
            states.push_back(state);
            added = true;
        }
    if (added)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, m_state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.data());
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void OwnWindowTaskbarSkip::markShown(quint32 window)
{
#if QUAYMARK_HAS_XCB
    if (!m_connection)
        return;
    // Read as the window manager takes the window in, or, where it took it, through its message.
    markUnmapped(window);
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_state;
    message.data.data32[0] = kStateAdd;
    message.data.data32[1] = m_skipTaskbar;
    message.data.data32[2] = m_skipPager;
    message.data.data32[3] = kApplicationSource;
    xcb_send_event(connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

} // namespace quaymark
