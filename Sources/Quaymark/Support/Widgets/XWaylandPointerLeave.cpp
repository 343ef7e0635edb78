#include "Support/Widgets/XWaylandPointerLeave.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>

#if QUAYMARK_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#endif

namespace quaymark {

namespace {

// How far past the side crossed the pointer is told to be: beyond the 12-pixel margin the drawers
// keep open around themselves (a point within it would keep the drawer and the panel open).
constexpr int kPastSide = 32;
// How long X may take to follow the pointer into another X11 window before a leave it never
// follows counts (X follows within a frame or two).
constexpr int kFollowWait = 250;

#if QUAYMARK_HAS_XCB
// The root's child that holds the window (a window manager's frame around it, or the window
// itself) and its frame in the root's pixels; none when the tree cannot be read. A window
// manager's frames are a few levels deep at most.
std::optional<std::pair<xcb_window_t, QRect>> topLevelFrame(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    constexpr int kMaximumDepth = 8;
    xcb_window_t at = window;
    for (int depth = 0; depth < kMaximumDepth && at != XCB_NONE; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        if (tree->parent == root) {
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, at), nullptr), &std::free);
            if (!geometry)
                return std::nullopt;
            return std::pair{at, QRect(geometry->x, geometry->y, geometry->width, geometry->height)};
        }
        at = tree->parent;
    }
    return std::nullopt;
}

// The program's own X connection and its screen's root; none off X11.
std::optional<std::pair<xcb_connection_t*, xcb_window_t>> ownRoot()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    if (!screen)
        return std::nullopt;
    return std::pair{connection, screen->root};
}

using PointerReply = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>;

PointerReply queryPointer(xcb_connection_t* connection, xcb_window_t root)
{
    return PointerReply(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
}
#endif

} // namespace

XWaylandPointerLeave::XWaylandPointerLeave(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QPoint XWaylandPointerLeave::pastNearestSide(const QRect& frame, QPoint inside, const QList<QRect>& screens)
{
    struct Side {
        int distance;
        QPoint past;
    };
    std::array<Side, 4> sides{{{frame.right() - inside.x(), QPoint(frame.right() + kPastSide, inside.y())},
                               {inside.x() - frame.left(), QPoint(frame.left() - kPastSide, inside.y())},
                               {frame.bottom() - inside.y(), QPoint(inside.x(), frame.bottom() + kPastSide)},
                               {inside.y() - frame.top(), QPoint(inside.x(), frame.top() - kPastSide)}}};
    std::stable_sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) { return a.distance < b.distance; });
    // A side along a screen's edge is none the pointer crossed: a point past it is on no screen,
    // where the panel's check would not look.
    for (const Side& side : sides)
        if (std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) { return screen.contains(side.past); }))
            return side.past;
    return sides.front().past;
}

QPoint XWaylandPointerLeave::seen(QPoint fromX)
{
    if (m_away && m_away->frame.contains(fromX))
        return m_away->outside;
    m_away.reset();
    return fromX;
}

void XWaylandPointerLeave::setCompositorWatch(std::function<void(const QRect&)> arm)
{
    m_arm = std::move(arm);
}

void XWaylandPointerLeave::compositorSawLeave()
{
    if (m_entered)
        noteLeave(m_entered);
}

bool XWaylandPointerLeave::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Leave && type != QEvent::Enter) || !watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    if (type == QEvent::Enter) {
        m_away.reset();
        ++m_leaveGeneration;
        armFor(window);
        return false;
    }
    noteLeave(window);
    return false;
}

void XWaylandPointerLeave::armFor(QWindow* window)
{
    if (!m_arm || !window->isVisible() || window->parent())
        return;
    m_entered = window;
#if QUAYMARK_HAS_XCB
    const auto root = ownRoot();
    if (!root)
        return;
    // The window with the window manager's frame around it, in X's pixels.
    if (const auto own = topLevelFrame(root->first, xcb_window_t(window->winId()), root->second))
        m_arm(own->second);
#endif
}

void XWaylandPointerLeave::noteLeave(QWindow* window)
{
#if QUAYMARK_HAS_XCB
    const auto root = ownRoot();
    if (!root || !window->isVisible() || window->parent())
        return;
    const auto [connection, rootWindow] = *root;
    const PointerReply pointer = queryPointer(connection, rootWindow);
    if (!pointer)
        return;
    const double scale = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    QRect frame = window->geometry();
    const auto own = topLevelFrame(connection, xcb_window_t(window->winId()), rootWindow);
    if (own)
        frame = frame.united(QRect(QPoint(qRound(own->second.x() / scale), qRound(own->second.y() / scale)),
                                   QSize(qRound(own->second.width() / scale), qRound(own->second.height() / scale))));
    const QPoint last(qRound(pointer->root_x / scale), qRound(pointer->root_y / scale));
    if (!frame.contains(last))
        return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const Away away{frame, pastNearestSide(frame, last, screens)};
    // A window manager's frame around the window left (KWin's) may still have the pointer where X
    // last saw it: that is no other X11 window. Another X11 window under the pointer in X's order
    // (one beneath the window left, which took X's leave) may be where the pointer went, and X
    // then follows it there; where X never sees it move or enter again, it went to a Wayland
    // window, and the leave counts after a moment.
    if (pointer->child != XCB_NONE && (!own || own->first != pointer->child)) {
        const quint64 generation = ++m_leaveGeneration;
        QTimer::singleShot(kFollowWait, this, [this, generation, away, rootX = pointer->root_x, rootY = pointer->root_y] {
            if (generation != m_leaveGeneration)
                return;
            const auto root = ownRoot();
            const PointerReply now = root ? queryPointer(root->first, root->second) : PointerReply(nullptr, &std::free);
            if (now && now->root_x == rootX && now->root_y == rootY)
                m_away = away;
        });
        return;
    }
    m_away = away;
#else
    Q_UNUSED(window);
#endif
}

} // namespace quaymark
