#include "Support/Widgets/XWaylandPointerLeave.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#if QUAYMARK_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace quaymark {

namespace {

// How far past the side crossed the pointer is told to be.
constexpr int kPastSide = 8;

} // namespace

XWaylandPointerLeave::XWaylandPointerLeave(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QPoint XWaylandPointerLeave::pastNearestSide(const QRect& frame, QPoint inside)
{
    const int toLeft = inside.x() - frame.left();
    const int toRight = frame.right() - inside.x();
    const int toTop = inside.y() - frame.top();
    const int toBottom = frame.bottom() - inside.y();
    const int nearest = std::min({toLeft, toRight, toTop, toBottom});
    if (nearest == toRight)
        return QPoint(frame.right() + kPastSide, inside.y());
    if (nearest == toLeft)
        return QPoint(frame.left() - kPastSide, inside.y());
    if (nearest == toBottom)
        return QPoint(inside.x(), frame.bottom() + kPastSide);
    return QPoint(inside.x(), frame.top() - kPastSide);
}

QPoint XWaylandPointerLeave::seen(QPoint fromX)
{
    if (m_away && m_away->frame.contains(fromX))
        return m_away->outside;
    m_away.reset();
    return fromX;
}

bool XWaylandPointerLeave::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Leave && type != QEvent::Enter) || !watched->isWindowType())
        return false;
    if (type == QEvent::Enter) {
        m_away.reset();
        return false;
    }
#if QUAYMARK_HAS_XCB
    auto* window = static_cast<QWindow*>(watched);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->isVisible() || window->parent())
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr), &std::free);
    if (!pointer || pointer->child != XCB_NONE)
        return false; // over another X11 window: X follows the pointer there
    const double scale = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const QPoint last(qRound(pointer->root_x / scale), qRound(pointer->root_y / scale));
    const QRect frame = window->geometry();
    if (!frame.contains(last))
        return false;
    m_away = Away{frame, pastNearestSide(frame, last)};
#endif
    return false;
}

} // namespace quaymark
