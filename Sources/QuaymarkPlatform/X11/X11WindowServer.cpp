#include "X11/X11WindowServer.hpp"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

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

bool x11IsOnScreen(const X11ClientWindow& window, qint64 currentDesktop)
{
    return window.viewable && !window.minimized && x11OnDesktop(window, currentDesktop);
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
    described.isOnScreen = x11IsOnScreen(window, snapshot.currentDesktop);
    described.space = window.desktop < 0 ? 0 : quint64(window.desktop) + 1;
    return described;
}

std::optional<QList<WindowServerWindow>> X11WindowServer::windowList(WindowListOptions options) const
{
    const X11DesktopSnapshot snapshot = m_connection->snapshotHere();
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
    const X11DesktopSnapshot snapshot = m_connection->snapshotHere();
    if (const X11ClientWindow* found = snapshot.window(number))
        return describe(*found, snapshot, m_scale);
    return std::nullopt;
}

QList<Space> X11WindowServer::spaces() const
{
    QList<Space> result;
    const int desktops = m_connection->snapshotHere().numberOfDesktops;
    for (int i = 0; i < desktops; ++i)
        result.append({quint64(i) + 1, m_displayId, SpaceType::User});
    return result;
}

std::optional<quint64> X11WindowServer::currentSpace(quint32 displayId) const
{
    if (displayId != m_displayId)
        return std::nullopt;
    return quint64(m_connection->snapshotHere().currentDesktop) + 1;
}

std::optional<QList<quint32>> X11WindowServer::windowNumbers(const QList<quint64>& spaceIDs) const
{
    const X11DesktopSnapshot snapshot = m_connection->snapshotHere();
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
    const X11DesktopSnapshot snapshot = m_connection->snapshotHere();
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
    const X11DesktopSnapshot snapshot = m_connection->snapshotHere();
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
    return events(X11DesktopChange::between(previous, current), current);
}

QList<WindowServerEvent> X11WindowServer::events(const X11DesktopChange& change, const X11DesktopSnapshot& current)
{
    QList<WindowServerEvent> result;
    const QSet<quint32> added(change.added.cbegin(), change.added.cend());
    auto compare = [&](const X11ClientWindow& window) {
        if (added.contains(window.id)) {
            result.append({WindowServerEventKind::windowCreated, window.id});
            return;
        }
        const auto earlier = change.before.constFind(window.id);
        const X11ClientWindow& before = earlier == change.before.constEnd() ? window : *earlier;
        const bool wasIn = x11IsOnScreen(before, change.previousCurrentDesktop);
        const bool isIn = x11IsOnScreen(window, current.currentDesktop);
        if (wasIn != isIn)
            result.append({isIn ? WindowServerEventKind::windowOrderedIn : WindowServerEventKind::windowOrderedOut, window.id});
        if (before.desktop != window.desktop) {
            if (before.desktop >= 0)
                result.append({WindowServerEventKind::windowRemovedFromSpace, window.id});
            result.append({WindowServerEventKind::windowAddedToSpace, window.id});
        }
        if (before.title != window.title)
            result.append({WindowServerEventKind::windowTitleChanged, window.id});
    };
    const bool desktopChanged = current.currentDesktop != change.previousCurrentDesktop;
    if (desktopChanged || current.positions.size() != current.windows.size()) {
        // Every window may have come onto the screen or left it (or the snapshot has no positions).
        for (const X11ClientWindow& window : current.windows)
            compare(window);
    } else {
        // The windows named, bottom to top.
        QList<qsizetype> named;
        named.reserve(change.added.size() + change.before.size());
        for (const quint32 id : change.added)
            named.append(current.positions.value(id, -1));
        for (auto it = change.before.cbegin(); it != change.before.cend(); ++it)
            named.append(current.positions.value(it.key(), -1));
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        for (const qsizetype at : std::as_const(named))
            if (at >= 0 && at < current.windows.size())
                compare(current.windows.at(at));
    }
    for (const X11ClientWindow& window : change.removed)
        result.append({WindowServerEventKind::windowDestroyed, window.id});
    if (current.activeWindow != change.previousActiveWindow && current.activeWindow != 0)
        result.append({WindowServerEventKind::windowFocused, current.activeWindow});
    if (desktopChanged) {
        result.append({WindowServerEventKind::spaceCurrentChanged, 0});
        result.append({WindowServerEventKind::activeSpaceChanged, 0});
    }
    return result;
}

void X11WindowServer::snapshotChanged(const X11DesktopChange& change, const X11DesktopSnapshot& current)
{
    for (const WindowServerEvent& event : events(change, current)) {
        if (isWindowSpecific(event.kind) && !m_notified.contains(event.windowNumber))
            continue;
        Q_EMIT windowServerEvent(event);
    }
    Q_EMIT windowListChanged();
    if (current.currentDesktop != change.previousCurrentDesktop)
        Q_EMIT activeSpaceChanged();
}

} // namespace quaymark::platform
