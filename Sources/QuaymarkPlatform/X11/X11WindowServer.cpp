#include "X11/X11WindowServer.hpp"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace quaymark::platform {

namespace {

constexpr int kX11DockLayer = 20;
constexpr int kX11AboveLayer = 3;
constexpr int kX11BelowLayer = -20;
// EWMH source indication: a pager acts for the user.
constexpr quint32 kX11PagerSource = 2;

bool x11OnDesktop(const X11ClientWindow& window, qint64 desktop)
{
    return window.desktop < 0 || window.desktop == desktop;
}

bool x11IsOnScreen(const X11ClientWindow& window, const X11DesktopSnapshot& snapshot)
{
    return window.viewable && !window.minimized && x11OnDesktop(window, snapshot.currentDesktop);
}

} // namespace

X11WindowServer::X11WindowServer(std::shared_ptr<X11DesktopConnection> connection, quint32 displayId,
                                 std::shared_ptr<const X11WindowPictures> pictures, X11PointScale scale)
    : m_connection(std::move(connection)), m_displayId(displayId), m_pictures(std::move(pictures)), m_scale(scale)
{
    connect(m_connection.get(), &X11DesktopConnection::snapshotChanged, this, &X11WindowServer::snapshotChanged);
}

int X11WindowServer::layer(const X11ClientWindow& window)
{
    switch (window.type) {
    case X11WindowType::Desktop: return desktopElementLayerLimit;
    case X11WindowType::Dock: return kX11DockLayer;
    default: break;
    }
    if (window.above)
        return kX11AboveLayer;
    if (window.below)
        return kX11BelowLayer;
    return 0;
}

WindowServerWindow X11WindowServer::describe(const X11ClientWindow& window, const X11DesktopSnapshot& snapshot,
                                             X11PointScale scale)
{
    WindowServerWindow described;
    described.number = window.id;
    described.layer = layer(window);
    described.ownerPid = window.pid;
    described.ownerName = window.className.isEmpty() ? QFileInfo(window.executable).fileName() : window.className;
    described.title = window.title;
    described.bounds = scale.toPoints(window.frame);
    described.isOnScreen = x11IsOnScreen(window, snapshot);
    described.space = window.desktop < 0 ? 0 : quint64(window.desktop) + 1;
    return described;
}

std::optional<QList<WindowServerWindow>> X11WindowServer::windowList(WindowListOptions options) const
{
    const X11DesktopSnapshot& snapshot = m_connection->snapshot();
    QList<WindowServerWindow> list;
    for (auto it = snapshot.windows.crbegin(); it != snapshot.windows.crend(); ++it) {
        WindowServerWindow described = describe(*it, snapshot, m_scale);
        if (options.testFlag(WindowListOption::OnScreenOnly) && !described.isOnScreen)
            continue;
        if (options.testFlag(WindowListOption::ExcludeDesktopElements) && described.layer <= desktopElementLayerLimit)
            continue;
        list.append(std::move(described));
    }
    return list;
}

std::optional<WindowServerWindow> X11WindowServer::window(quint32 number) const
{
    const X11DesktopSnapshot& snapshot = m_connection->snapshot();
    if (const X11ClientWindow* found = snapshot.window(number))
        return describe(*found, snapshot, m_scale);
    return std::nullopt;
}

QList<Space> X11WindowServer::spaces() const
{
    QList<Space> result;
    for (int i = 0; i < m_connection->snapshot().numberOfDesktops; ++i)
        result.append({quint64(i) + 1, m_displayId, SpaceType::User});
    return result;
}

std::optional<quint64> X11WindowServer::currentSpace(quint32 displayId) const
{
    if (displayId != m_displayId)
        return std::nullopt;
    return quint64(m_connection->snapshot().currentDesktop) + 1;
}

std::optional<QList<quint32>> X11WindowServer::windowNumbers(const QList<quint64>& spaceIDs) const
{
    const X11DesktopSnapshot& snapshot = m_connection->snapshot();
    QList<quint32> numbers;
    for (auto it = snapshot.windows.crbegin(); it != snapshot.windows.crend(); ++it) {
        const bool onAsked = it->desktop < 0 || spaceIDs.contains(quint64(it->desktop) + 1);
        if (onAsked)
            numbers.append(it->id);
    }
    return numbers;
}

std::optional<QHash<quint32, WindowServerState>> X11WindowServer::windowStates(const QList<quint32>& numbers) const
{
    const X11DesktopSnapshot& snapshot = m_connection->snapshot();
    QHash<quint32, WindowServerState> states;
    for (const quint32 number : numbers) {
        const X11ClientWindow* window = snapshot.window(number);
        if (!window)
            continue;
        WindowServerState state;
        state.level = layer(*window);
        if (!window->minimized)
            state.spaceTypeMask = window->fullScreen ? window_server_bits::fullscreenSpaceType : window_server_bits::userSpaceType;
        if (window->type == X11WindowType::Normal || window->type == X11WindowType::Dialog)
            state.tags |= window_server_bits::documentTag;
        if (window->minimized)
            state.tags |= window_server_bits::minimizedTag;
        states.insert(number, state);
    }
    return states;
}

void X11WindowServer::requestWindowNotifications(const QSet<quint32>& windowNumbers)
{
    m_notified = windowNumbers;
}

bool X11WindowServer::frontProcessWithWindow(qint32 pid, quint32 windowNumber)
{
    const X11DesktopSnapshot& snapshot = m_connection->snapshot();
    const X11ClientWindow* window = snapshot.window(windowNumber);
    if (!window || window->pid != pid)
        return false;
    if (window->desktop >= 0 && window->desktop != snapshot.currentDesktop
        && !m_connection->sendRootMessage(m_connection->root(), "_NET_CURRENT_DESKTOP", {quint32(window->desktop), 0, 0, 0, 0}))
        return false;
    return m_connection->sendRootMessage(windowNumber, "_NET_ACTIVE_WINDOW", {kX11PagerSource, 0, 0, 0, 0});
}

std::optional<QImage> X11WindowServer::hardwareCaptureWindow(quint32 number) const
{
    return m_pictures ? m_pictures->picture(number) : std::nullopt;
}

QList<WindowServerEvent> X11WindowServer::events(const X11DesktopSnapshot& previous, const X11DesktopSnapshot& current)
{
    QList<WindowServerEvent> result;
    // Each window is looked up once by id: one change among many costs no scan per window.
    QHash<quint32, const X11ClientWindow*> earlier;
    earlier.reserve(previous.windows.size());
    for (const X11ClientWindow& window : previous.windows)
        if (!earlier.contains(window.id))
            earlier.insert(window.id, &window);
    QSet<quint32> later;
    later.reserve(current.windows.size());
    for (const X11ClientWindow& window : current.windows) {
        later.insert(window.id);
        const X11ClientWindow* before = earlier.value(window.id);
        if (!before) {
            result.append({WindowServerEventKind::windowCreated, window.id});
            continue;
        }
        const bool wasIn = x11IsOnScreen(*before, previous);
        const bool isIn = x11IsOnScreen(window, current);
        if (wasIn != isIn)
            result.append({isIn ? WindowServerEventKind::windowOrderedIn : WindowServerEventKind::windowOrderedOut, window.id});
        if (before->desktop != window.desktop) {
            if (before->desktop >= 0)
                result.append({WindowServerEventKind::windowRemovedFromSpace, window.id});
            result.append({WindowServerEventKind::windowAddedToSpace, window.id});
        }
    }
    for (const X11ClientWindow& window : previous.windows)
        if (!later.contains(window.id))
            result.append({WindowServerEventKind::windowDestroyed, window.id});
    if (current.activeWindow != previous.activeWindow && current.activeWindow != 0)
        result.append({WindowServerEventKind::windowFocused, current.activeWindow});
    if (current.currentDesktop != previous.currentDesktop) {
        result.append({WindowServerEventKind::spaceCurrentChanged, 0});
        result.append({WindowServerEventKind::activeSpaceChanged, 0});
    }
    return result;
}

void X11WindowServer::snapshotChanged(const X11DesktopSnapshot& previous, const X11DesktopSnapshot& current)
{
    for (const WindowServerEvent& event : events(previous, current)) {
        if (isWindowSpecific(event.kind) && !m_notified.contains(event.windowNumber))
            continue;
        Q_EMIT windowServerEvent(event);
    }
    Q_EMIT windowListChanged();
    if (current.currentDesktop != previous.currentDesktop)
        Q_EMIT activeSpaceChanged();
}

} // namespace quaymark::platform
