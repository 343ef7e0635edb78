#include "Wayland/WaylandWindowActions.hpp"

#include <QThread>

namespace quaymark::platform {

WaylandWindowActions::WaylandWindowActions(std::shared_ptr<WaylandDesktop> desktop, std::shared_ptr<X11WindowActions> xwayland)
    : m_desktop(std::move(desktop)), m_xwayland(std::move(xwayland))
{
}

quint32 WaylandWindowActions::toplevelOf(quint32 window) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (snapshot.window(window))
        return window;
    return snapshot.xwaylandToplevels.value(window);
}

QList<quint32> WaylandWindowActions::windowsOf(qint32 pid) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (!snapshot.isNativePid(pid))
        return m_xwayland ? m_xwayland->windowsOf(pid) : QList<quint32>{};
    QList<quint32> windows;
    // Bottom to top: the activated one last.
    for (const WaylandNativeWindow& window : snapshot.windows)
        if (window.pid == pid && window.number != snapshot.activeToplevel)
            windows.append(window.number);
    if (const WaylandNativeWindow* active = snapshot.window(snapshot.activeToplevel); active && active->pid == pid)
        windows.append(active->number);
    return windows;
}

std::optional<ManagedWindowFacts> WaylandWindowActions::facts(quint32 window) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    const WaylandNativeWindow* native = snapshot.window(window);
    if (!native)
        return m_xwayland ? m_xwayland->facts(window) : std::nullopt;
    ManagedWindowFacts facts;
    facts.id = native->number;
    facts.pid = native->pid;
    facts.title = native->title;
    facts.frame = native->frame;
    facts.minimized = native->states.minimized;
    facts.fullScreen = native->states.fullScreen;
    facts.maximized = native->states.maximized;
    facts.partlyMaximized = native->states.maximized;
    return facts;
}

quint32 WaylandWindowActions::activeWindow() const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    if (snapshot.window(snapshot.activeToplevel))
        return snapshot.activeToplevel;
    if (const quint32 x11 = snapshot.x11WindowOf(snapshot.activeToplevel))
        return x11;
    // Without the compositor's list the X11 window manager knows.
    return !m_desktop->listsToplevels() && m_xwayland ? m_xwayland->activeWindow() : 0;
}

bool WaylandWindowActions::close(quint32 window)
{
    if (const quint32 toplevel = toplevelOf(window))
        return m_desktop->toplevels()->close(toplevel);
    return m_xwayland && m_xwayland->close(window);
}

bool WaylandWindowActions::setMinimized(quint32 window, bool minimized)
{
    if (const quint32 toplevel = toplevelOf(window)) {
        const std::shared_ptr<WaylandToplevelList>& toplevels = m_desktop->toplevels();
        const bool asked = minimized ? toplevels->setMinimized(toplevel, true)
                                     : toplevels->setMinimized(toplevel, false) && toplevels->activate(toplevel);
        if (!asked)
            return false;
        // Some compositors ignore the request (sway): done only once the compositor tells the
        // state, or the toplevel is gone. The main thread does not wait.
        return m_desktop->waitUntil([&] {
            const auto listed = toplevels->toplevel(toplevel);
            return !listed || listed->record.states.minimized == minimized;
        }, minimizeAnswerTimeout) || QThread::currentThread() == m_desktop->thread();
    }
    return m_xwayland && m_xwayland->setMinimized(window, minimized);
}

bool WaylandWindowActions::activate(quint32 window)
{
    if (const quint32 toplevel = toplevelOf(window))
        return m_desktop->toplevels()->activate(toplevel);
    return m_xwayland && m_xwayland->activate(window);
}

bool WaylandWindowActions::setFullScreen(quint32 window, bool fullScreen)
{
    if (const quint32 toplevel = toplevelOf(window))
        return m_desktop->toplevels()->setFullScreen(toplevel, fullScreen);
    return m_xwayland && m_xwayland->setFullScreen(window, fullScreen);
}

bool WaylandWindowActions::setMaximized(quint32 window, bool maximized)
{
    if (const quint32 toplevel = toplevelOf(window))
        return m_desktop->toplevels()->setMaximized(toplevel, maximized);
    return m_xwayland && m_xwayland->setMaximized(window, maximized);
}

bool WaylandWindowActions::moveResize(quint32 window, std::optional<QPoint> origin, std::optional<QSize> size)
{
    if (m_desktop->snapshot().window(window))
        return false;
    return m_xwayland && m_xwayland->moveResize(window, origin, size);
}

std::optional<QRect> WaylandWindowActions::waitForFrame(quint32 window, const QRect& before,
                                                        const std::function<bool(const QRect&)>& settled,
                                                        std::chrono::milliseconds timeout, bool* timedOut) const
{
    if (m_desktop->snapshot().window(window) || !m_xwayland)
        return std::nullopt;
    return m_xwayland->waitForFrame(window, before, settled, timeout, timedOut);
}

} // namespace quaymark::platform
