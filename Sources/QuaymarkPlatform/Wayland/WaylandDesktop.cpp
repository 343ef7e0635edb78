#include "Wayland/WaylandDesktop.hpp"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <limits>

namespace quaymark::platform {

const WaylandNativeWindow* WaylandDesktopSnapshot::window(quint32 number) const
{
    for (const WaylandNativeWindow& window : windows)
        if (window.number == number)
            return &window;
    return nullptr;
}

bool WaylandDesktopSnapshot::isNativePid(qint32 pid) const
{
    if (pid >= wayland_desktop::nativePidBase)
        return true;
    for (const WaylandNativeWindow& window : windows)
        if (window.pid == pid)
            return true;
    return false;
}

quint32 WaylandDesktopSnapshot::x11WindowOf(quint32 toplevel) const
{
    for (auto it = xwaylandToplevels.cbegin(); it != xwaylandToplevels.cend(); ++it)
        if (it.value() == toplevel)
            return it.key();
    return 0;
}

QHash<quint32, quint32> wayland_desktop::matchXWayland(const QList<WaylandToplevel>& toplevels, const QList<X11ClientWindow>& windows)
{
    QHash<quint32, quint32> matched;
    QSet<quint32> taken;
    for (const X11ClientWindow& window : windows) {
        for (const WaylandToplevel& toplevel : toplevels) {
            if (taken.contains(toplevel.number) || toplevel.record.title != window.title)
                continue;
            const auto names = [&](const QString& name) {
                return name.compare(window.className, Qt::CaseInsensitive) == 0 || name.compare(window.instanceName, Qt::CaseInsensitive) == 0;
            };
            const QString& appId = toplevel.record.appId;
            if (toplevel.record.pid != 0 && window.pid > 0) {
                if (toplevel.record.pid != window.pid)
                    continue;
            } else if (!appId.isEmpty() && !names(appId) && !(!toplevel.record.resourceName.isEmpty() && names(toplevel.record.resourceName))) {
                continue;
            }
            matched.insert(window.id, toplevel.number);
            taken.insert(toplevel.number);
            break;
        }
    }
    return matched;
}

bool wayland_desktop::listsAsNative(const WaylandToplevel& toplevel, bool isXWayland, const QStringList& ownAppIds, qint32 ownPid)
{
    const WaylandToplevelRecord& record = toplevel.record;
    return !isXWayland && !(!record.appId.isEmpty() && ownAppIds.contains(record.appId)) && !(record.pid != 0 && record.pid == ownPid)
           && !record.states.skipTaskbar;
}

WaylandDesktop::WaylandDesktop(std::shared_ptr<WaylandToplevelList> toplevels, std::shared_ptr<X11DesktopConnection> xwayland,
                               QStringList ownAppIds)
    : m_toplevels(std::move(toplevels)), m_xwayland(std::move(xwayland)), m_ownAppIds(std::move(ownAppIds))
{
    qRegisterMetaType<WaylandDesktopSnapshot>();
    if (m_toplevels)
        connect(m_toplevels.get(), &WaylandToplevelList::changed, this, &WaylandDesktop::refresh);
    if (m_xwayland)
        connect(m_xwayland.get(), &X11DesktopConnection::snapshotChanged, this, &WaylandDesktop::refresh);
    refresh();
}

WaylandDesktopSnapshot WaylandDesktop::snapshot() const
{
    const std::lock_guard held(m_lock);
    return m_snapshot;
}

qint32 WaylandDesktop::pidFor(const QString& key, QHash<QString, qint32>& kept)
{
    if (const auto known = m_pids.constFind(key); known != m_pids.constEnd()) {
        kept.insert(key, *known);
        return *known;
    }
    if (const auto known = kept.constFind(key); known != kept.constEnd())
        return *known;
    // Numbers wrap within their range and skip those in use.
    QSet<qint32> used;
    for (const qint32 pid : std::as_const(m_pids))
        used.insert(pid);
    for (const qint32 pid : std::as_const(kept))
        used.insert(pid);
    do {
        m_lastPid = m_lastPid == std::numeric_limits<qint32>::max() ? wayland_desktop::nativePidBase : m_lastPid + 1;
    } while (used.contains(m_lastPid));
    kept.insert(key, m_lastPid);
    return m_lastPid;
}

bool WaylandDesktop::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const
{
    if (condition())
        return true;
    if (QThread::currentThread() == thread())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock held(m_lock);
    quint64 seen = m_refreshes;
    while (true) {
        if (!m_changed.wait_until(held, deadline, [&] { return m_refreshes != seen; }))
            break;
        seen = m_refreshes;
        held.unlock();
        const bool holds = condition();
        held.lock();
        if (holds)
            return true;
    }
    held.unlock();
    return condition();
}

void WaylandDesktop::refresh()
{
    // Waiters look again at every change of either source, whether or not the snapshot changes.
    const auto wakeWaiters = qScopeGuard([this] {
        {
            const std::lock_guard held(m_lock);
            ++m_refreshes;
        }
        m_changed.notify_all();
    });
    const QList<WaylandToplevel> toplevels = m_toplevels ? m_toplevels->toplevels() : QList<WaylandToplevel>{};
    const QList<X11ClientWindow> x11Windows = m_xwayland ? m_xwayland->snapshot().windows : QList<X11ClientWindow>{};
    WaylandDesktopSnapshot next;
    next.outputs = m_toplevels ? m_toplevels->outputs() : QList<WaylandOutput>{};
    next.desktops = m_toplevels ? m_toplevels->virtualDesktops() : QList<WaylandVirtualDesktop>{};
    next.xwaylandToplevels = wayland_desktop::matchXWayland(toplevels, x11Windows);
    for (auto it = next.xwaylandToplevels.cbegin(); it != next.xwaylandToplevels.cend(); ++it)
        for (const WaylandToplevel& toplevel : toplevels)
            if (toplevel.number == it.value() && !toplevel.record.desktops.isEmpty() && !toplevel.record.states.onAllDesktops)
                next.xwaylandDesktops.insert(it.key(), toplevel.record.desktops);
    QSet<quint32> xwayland;
    for (const quint32 number : std::as_const(next.xwaylandToplevels))
        xwayland.insert(number);
    QHash<QString, qint32> kept;
    const qint32 ownPid = qint32(QCoreApplication::applicationPid());
    for (const WaylandToplevel& toplevel : toplevels) {
        if (toplevel.record.states.activated)
            next.activeToplevel = toplevel.number;
        if (!wayland_desktop::listsAsNative(toplevel, xwayland.contains(toplevel.number), m_ownAppIds, ownPid))
            continue;
        WaylandNativeWindow window;
        window.number = toplevel.number;
        window.appId = toplevel.record.appId;
        window.title = toplevel.record.title;
        window.states = toplevel.record.states;
        window.statesSince = toplevel.record.statesSince;
        window.iconName = toplevel.record.iconName;
        window.uuid = toplevel.record.uuid;
        if (!toplevel.record.states.onAllDesktops)
            window.desktops = toplevel.record.desktops;
        // A toplevel without an app id is an application of its own.
        window.pid = toplevel.record.pid > 0 ? toplevel.record.pid
                                             : pidFor(window.appId.isEmpty() ? QStringLiteral("#%1").arg(toplevel.number) : window.appId, kept);
        // Plasma tells the frame; wlroots only the outputs.
        window.frame = toplevel.record.geometry;
        window.frameTold = !window.frame.isEmpty();
        for (const WaylandOutput& output : std::as_const(next.outputs))
            if (window.frame.isEmpty() && toplevel.record.outputs.contains(output.name))
                window.frame = output.geometry;
        if (window.frame.isEmpty() && !next.outputs.isEmpty())
            window.frame = next.outputs.first().geometry;
        next.windows.append(std::move(window));
    }
    m_pids = std::move(kept);
    // The activated toplevel goes first; closed ones leave, so the list is never longer than the toplevels.
    if (next.activeToplevel != 0 && (m_activations.isEmpty() || m_activations.first() != next.activeToplevel)) {
        m_activations.removeAll(next.activeToplevel);
        m_activations.prepend(next.activeToplevel);
    }
    m_activations.removeIf([&](quint32 number) {
        return std::none_of(toplevels.begin(), toplevels.end(), [number](const WaylandToplevel& toplevel) { return toplevel.number == number; });
    });
    next.activationOrder = m_activations;
    WaylandDesktopSnapshot previous;
    {
        const std::lock_guard held(m_lock);
        if (next == m_snapshot)
            return;
        previous = std::exchange(m_snapshot, next);
    }
    Q_EMIT changed(previous, next);
}

} // namespace quaymark::platform
