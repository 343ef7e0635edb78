#include "Support/Widgets/OwnWindowStackingKeeper.hpp"

#include <QGuiApplication>
#include <QSet>
#include <QTimer>
#include <QWindow>

#if QUAYMARK_HAS_XCB
#include "Support/Widgets/ToolkitX11Root.hpp"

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
    const ToolkitX11Root toolkit = ToolkitX11Root::find();
    if (!toolkit.connection)
        return;
    m_connection = toolkit.connection;
    m_root = toolkit.root;
    // The root's children's changes are added to what the toolkit selects there.
    toolkit.addEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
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
