#include "Support/Widgets/OwnWindowStackingKeeper.hpp"

#include <QGuiApplication>
#include <QSet>
#include <QTimer>
#include <QWindow>

#if QUAYMARK_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace quaymark {

namespace {

#if QUAYMARK_HAS_XCB
// The program's shown windows that pass the window manager.
QSet<quint32> ownUnmanagedWindows()
{
    QSet<quint32> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->handle() && (window->flags() & Qt::X11BypassWindowManagerHint))
            windows.insert(quint32(window->winId()));
    return windows;
}
#endif

} // namespace

OwnWindowStackingKeeper::OwnWindowStackingKeeper(QObject* parent) : QObject(parent)
{
#if QUAYMARK_HAS_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    auto* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    m_connection = connection;
    m_root = screen->root;
    // The toolkit's own events on the root stay selected; the root's children's are added.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_root), nullptr), &std::free);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

OwnWindowStackingKeeper::~OwnWindowStackingKeeper()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool OwnWindowStackingKeeper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#if QUAYMARK_HAS_XCB
    if (!m_connection || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    quint32 changed = 0;
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        if (configure->event == m_root)
            changed = configure->window;
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        if (map->event == m_root)
            changed = map->window;
        break;
    }
    default:
        break;
    }
    // Another window moved in the order (the program's own restacking is not followed).
    if (changed == 0 || m_queued)
        return false;
    if (const QSet<quint32> own = ownUnmanagedWindows(); own.isEmpty() || own.contains(changed))
        return false;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        restackIfCovered();
    });
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

bool OwnWindowStackingKeeper::restackIfCovered()
{
#if QUAYMARK_HAS_XCB
    if (!m_connection)
        return false;
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    const QSet<quint32> own = ownUnmanagedWindows();
    if (own.isEmpty())
        return false;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, m_root), nullptr), &std::free);
    if (!tree)
        return false;
    // Bottom to top: the program's windows in their order, and whether another is above one.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<quint32> ours;
    bool covered = false;
    for (int i = 0; i < count; ++i) {
        if (own.contains(children[i]))
            ours.append(children[i]);
        else if (!ours.isEmpty())
            covered = true;
    }
    if (!covered)
        return false;
    for (const quint32 window : std::as_const(ours)) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(connection);
    return true;
#else
    return false;
#endif
}

} // namespace quaymark
