#include "Wayland/WaylandWindowServer.hpp"

#include <utility>

namespace quaymark::platform {

WaylandWindowServer::WaylandWindowServer(std::shared_ptr<WaylandDesktop> desktop, std::shared_ptr<X11WindowServer> xwayland,
                                         std::shared_ptr<const Workspace> workspace, quint32 displayId, Picture picture,
                                         PictureRefusal pictureRefusal)
    : m_desktop(std::move(desktop)), m_xwayland(std::move(xwayland)), m_workspace(std::move(workspace)), m_displayId(displayId),
      m_picture(std::move(picture)), m_pictureRefusal(std::move(pictureRefusal))
{
    connect(m_desktop.get(), &WaylandDesktop::changed, this, &WaylandWindowServer::desktopChanged);
    if (m_xwayland) {
        connect(m_xwayland.get(), &WindowServer::windowListChanged, this, &WindowServer::windowListChanged);
        connect(m_xwayland.get(), &WindowServer::windowServerEvent, this, &WindowServer::windowServerEvent);
    }
}

quint64 WaylandWindowServer::spaceOf(const WaylandDesktopSnapshot& snapshot, const QStringList& desktops)
{
    if (snapshot.desktops.isEmpty())
        return onlySpace;
    for (qsizetype i = 0; i < snapshot.desktops.size(); ++i)
        if (desktops.contains(snapshot.desktops.at(i).id))
            return quint64(i + 1);
    return 0;
}

quint64 WaylandWindowServer::currentSpaceOf(const WaylandDesktopSnapshot& snapshot)
{
    for (qsizetype i = 0; i < snapshot.desktops.size(); ++i)
        if (snapshot.desktops.at(i).active)
            return quint64(i + 1);
    return onlySpace;
}

WindowServerWindow WaylandWindowServer::describe(const WaylandNativeWindow& window, const WaylandDesktopSnapshot& snapshot) const
{
    WindowServerWindow described;
    described.number = window.number;
    described.ownerPid = window.pid;
    if (m_workspace)
        if (const auto owner = m_workspace->application(window.pid))
            described.ownerName = owner->name;
    if (described.ownerName.isEmpty())
        described.ownerName = window.appId;
    described.title = window.title;
    described.bounds = QRectF(window.frame);
    described.space = spaceOf(snapshot, window.desktops);
    described.isOnScreen = !window.states.minimized && (described.space == 0 || described.space == currentSpaceOf(snapshot));
    return described;
}

std::optional<QList<WindowServerWindow>> WaylandWindowServer::windowList(WindowListOptions options) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    QList<WindowServerWindow> natives;
    // Front to back: the activated one, the others in the compositor's order of activation, then
    // those never activated, the latest first.
    if (const WaylandNativeWindow* active = snapshot.window(snapshot.activeToplevel))
        natives.append(describe(*active, snapshot));
    for (const quint32 number : snapshot.activationOrder)
        if (const WaylandNativeWindow* window = snapshot.window(number); window && number != snapshot.activeToplevel)
            natives.append(describe(*window, snapshot));
    for (auto it = snapshot.windows.crbegin(); it != snapshot.windows.crend(); ++it)
        if (it->number != snapshot.activeToplevel && !snapshot.activationOrder.contains(it->number))
            natives.append(describe(*it, snapshot));
    if (options.testFlag(WindowListOption::OnScreenOnly))
        natives.removeIf([](const WindowServerWindow& window) { return !window.isOnScreen; });
    QList<WindowServerWindow> x11 = m_xwayland ? m_xwayland->windowList(options).value_or(QList<WindowServerWindow>{})
                                               : QList<WindowServerWindow>{};
    // Where the compositor has virtual desktops, an X11 window's is its toplevel's.
    if (!snapshot.desktops.isEmpty())
        for (WindowServerWindow& window : x11)
            window.space = spaceOf(snapshot, snapshot.xwaylandDesktops.value(window.number));
    // An X11 window in front puts the X11 ones first.
    const bool x11InFront = snapshot.activeToplevel != 0 && !snapshot.window(snapshot.activeToplevel);
    return x11InFront ? x11 + natives : natives + x11;
}

std::optional<WindowServerWindow> WaylandWindowServer::window(quint32 number) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (const WaylandNativeWindow* found = snapshot.window(number))
        return describe(*found, snapshot);
    auto x11 = m_xwayland ? m_xwayland->window(number) : std::nullopt;
    if (x11 && !snapshot.desktops.isEmpty())
        x11->space = spaceOf(snapshot, snapshot.xwaylandDesktops.value(number));
    return x11;
}

QList<Space> WaylandWindowServer::spaces() const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (snapshot.desktops.isEmpty())
        return {Space{onlySpace, m_displayId, SpaceType::User}};
    QList<Space> spaces;
    for (qsizetype i = 0; i < snapshot.desktops.size(); ++i)
        spaces.append(Space{quint64(i + 1), m_displayId, SpaceType::User});
    return spaces;
}

std::optional<quint64> WaylandWindowServer::currentSpace(quint32 displayId) const
{
    return displayId == m_displayId ? std::optional<quint64>(currentSpaceOf(m_desktop->snapshot())) : std::nullopt;
}

std::optional<QList<quint32>> WaylandWindowServer::windowNumbers(const QList<quint64>& spaceIDs) const
{
    QList<quint32> numbers;
    // Without virtual desktops every window is on the one Space.
    const bool one = m_desktop->snapshot().desktops.isEmpty();
    if (one && !spaceIDs.contains(onlySpace))
        return numbers;
    for (const WindowServerWindow& window : windowList({}).value_or(QList<WindowServerWindow>{}))
        if (one || window.space == 0 || spaceIDs.contains(window.space))
            numbers.append(window.number);
    return numbers;
}

std::optional<QHash<quint32, WindowServerState>> WaylandWindowServer::windowStates(const QList<quint32>& numbers) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    QHash<quint32, WindowServerState> states;
    QList<quint32> others;
    for (const quint32 number : numbers) {
        const WaylandNativeWindow* window = snapshot.window(number);
        if (!window) {
            others.append(number);
            continue;
        }
        WindowServerState state;
        if (!window->states.minimized)
            state.spaceTypeMask = window->states.fullScreen ? window_server_bits::fullscreenSpaceType : window_server_bits::userSpaceType;
        state.tags = window_server_bits::documentTag;
        if (window->states.minimized)
            state.tags |= window_server_bits::minimizedTag;
        states.insert(number, state);
    }
    if (m_xwayland && !others.isEmpty()) {
        const auto x11 = m_xwayland->windowStates(others).value_or(QHash<quint32, WindowServerState>{});
        for (auto it = x11.cbegin(); it != x11.cend(); ++it) {
            WindowServerState state = it.value();
            // The X11 window manager's desktops are the one Space here.
            if (state.spaceTypeMask != 0 && !(state.spaceTypeMask & window_server_bits::fullscreenSpaceType))
                state.spaceTypeMask = window_server_bits::userSpaceType;
            states.insert(it.key(), state);
        }
    }
    return states;
}

void WaylandWindowServer::requestWindowNotifications(const QSet<quint32>& windowNumbers)
{
    m_notified = windowNumbers;
    if (m_xwayland)
        m_xwayland->requestWindowNotifications(windowNumbers);
    if (m_unwatchedFocus && m_notified.contains(*m_unwatchedFocus)) {
        const quint32 number = *std::exchange(m_unwatchedFocus, std::nullopt);
        if (m_desktop->snapshot().activeToplevel == number)
            Q_EMIT windowServerEvent({WindowServerEventKind::windowFocused, number});
    }
}

bool WaylandWindowServer::frontProcessWithWindow(qint32 pid, quint32 windowNumber)
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (const WaylandNativeWindow* window = snapshot.window(windowNumber))
        return window->pid == pid && m_desktop->toplevels()->activate(windowNumber);
    // An X11 window the compositor lists is raised by the compositor.
    if (const quint32 toplevel = snapshot.xwaylandToplevels.value(windowNumber)) {
        const auto described = m_xwayland ? m_xwayland->window(windowNumber) : std::nullopt;
        return described && described->ownerPid == pid && m_desktop->toplevels()->activate(toplevel);
    }
    return m_xwayland && m_xwayland->frontProcessWithWindow(pid, windowNumber);
}

std::optional<QImage> WaylandWindowServer::hardwareCaptureWindow(quint32 number) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (const WaylandNativeWindow* window = snapshot.window(number))
        return m_picture ? m_picture(*window) : std::nullopt;
    return m_xwayland ? m_xwayland->hardwareCaptureWindow(number) : std::nullopt;
}

bool WaylandWindowServer::capturesOwnPixels(quint32 number) const
{
    // Screencopy and KWin's screenshot interface give the native window's own buffer.
    if (m_desktop->snapshot().window(number))
        return bool(m_picture);
    return m_xwayland && m_xwayland->capturesOwnPixels(number);
}

QString WaylandWindowServer::pictureRefusal(quint32 number) const
{
    if (m_desktop->snapshot().window(number))
        return m_pictureRefusal ? m_pictureRefusal() : QString();
    return m_xwayland ? m_xwayland->pictureRefusal(number) : QString();
}

QList<WindowServerEvent> WaylandWindowServer::events(const WaylandDesktopSnapshot& previous, const WaylandDesktopSnapshot& current)
{
    QList<WindowServerEvent> result;
    for (const WaylandNativeWindow& window : current.windows) {
        const WaylandNativeWindow* before = previous.window(window.number);
        if (!before) {
            result.append({WindowServerEventKind::windowCreated, window.number});
            result.append({WindowServerEventKind::windowAddedToSpace, window.number});
            continue;
        }
        if (before->states.minimized != window.states.minimized)
            result.append({window.states.minimized ? WindowServerEventKind::windowOrderedOut : WindowServerEventKind::windowOrderedIn,
                           window.number});
        if (before->title != window.title)
            result.append({WindowServerEventKind::windowTitleChanged, window.number});
    }
    for (const WaylandNativeWindow& window : previous.windows)
        if (!current.window(window.number))
            result.append({WindowServerEventKind::windowDestroyed, window.number});
    if (current.activeToplevel != previous.activeToplevel && current.window(current.activeToplevel))
        result.append({WindowServerEventKind::windowFocused, current.activeToplevel});
    return result;
}

void WaylandWindowServer::desktopChanged(const WaylandDesktopSnapshot& previous, const WaylandDesktopSnapshot& current)
{
    for (const WindowServerEvent& event : events(previous, current)) {
        if (event.kind == WindowServerEventKind::windowFocused)
            m_unwatchedFocus.reset();
        if (isWindowSpecific(event.kind) && !m_notified.contains(event.windowNumber)) {
            if (event.kind == WindowServerEventKind::windowFocused)
                m_unwatchedFocus = event.windowNumber;
            continue;
        }
        Q_EMIT windowServerEvent(event);
    }
    if (m_unwatchedFocus && current.activeToplevel != *m_unwatchedFocus)
        m_unwatchedFocus.reset();
    Q_EMIT windowListChanged();
}

} // namespace quaymark::platform
