#include "Wayland/WaylandWorkspace.hpp"

#include "Platform/Workspace/WorkspaceChanges.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace quaymark::platform {

namespace {

constexpr int kWaylandIconPixels = 64;

QString waylandIdentifierOf(const X11DesktopEntry& entry)
{
    return entry.id.endsWith(QLatin1String(".desktop")) ? entry.id.chopped(8) : entry.id;
}

} // namespace

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<WaylandDesktop> desktop, std::shared_ptr<X11Workspace> xwayland,
                                   std::shared_ptr<LiveDesktopEntryIndex> entries, std::shared_ptr<const FreedesktopApplicationIcons> icons)
    : m_desktop(std::move(desktop)), m_xwayland(std::move(xwayland)),
      m_entries(entries ? std::move(entries) : std::make_shared<LiveDesktopEntryIndex>()),
      m_icons(icons ? std::move(icons) : FreedesktopApplicationIcons::fromEnvironment())
{
    const auto update = [this] {
        const QList<RunningApplication> previous = m_applications;
        rebuild();
        announceWorkspaceChanges(*this, previous, m_applications);
    };
    connect(m_desktop.get(), &WaylandDesktop::changed, this, update);
    // The X11 workspace tells every change of its applications through one of these.
    for (const auto signal : {&Workspace::applicationLaunched, &Workspace::applicationTerminated, &Workspace::applicationActivated,
                              &Workspace::applicationDeactivated, &Workspace::applicationHidden, &Workspace::applicationUnhidden})
        connect(m_xwayland.get(), signal, this, update);
    connect(m_entries.get(), &LiveDesktopEntryIndex::changed, this, update, Qt::QueuedConnection);
    rebuild();
}

QList<RunningApplication> WaylandWorkspace::nativeApplications(const WaylandDesktopSnapshot& snapshot, const X11DesktopEntryIndex& entries)
{
    QList<RunningApplication> result;
    QHash<qint32, int> byPid;
    QHash<qint32, int> minimized;
    QHash<qint32, int> all;
    for (const WaylandNativeWindow& window : snapshot.windows) {
        ++all[window.pid];
        if (window.states.minimized)
            ++minimized[window.pid];
        if (byPid.contains(window.pid))
            continue;
        RunningApplication application;
        application.pid = window.pid;
        if (!window.appId.isEmpty())
            if (const X11DesktopEntry* entry = entries.match({window.appId, window.appId, window.appId, {}})) {
                application.bundleIdentifier = waylandIdentifierOf(*entry);
                application.bundlePath = entry->path;
                application.name = entry->name;
            }
        if (application.name.isEmpty())
            application.name = window.appId.isEmpty() ? window.title : window.appId;
        byPid.insert(window.pid, int(result.size()));
        result.append(std::move(application));
    }
    for (RunningApplication& application : result) {
        const WaylandNativeWindow* active = snapshot.window(snapshot.activeToplevel);
        application.isActive = active && active->pid == application.pid;
        application.isHidden = minimized.value(application.pid) == all.value(application.pid);
    }
    return result;
}

void WaylandWorkspace::rebuild()
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
    QList<RunningApplication> applications = m_xwayland->runningApplications();
    if (m_desktop->listsToplevels()) {
        // The compositor knows which window has the focus, X11 or not.
        const quint32 activeX11 = snapshot.x11WindowOf(snapshot.activeToplevel);
        const X11DesktopSnapshot* x11 = m_desktop->xwayland() ? &m_desktop->xwayland()->snapshot() : nullptr;
        const X11ClientWindow* active = x11 && activeX11 ? x11->window(activeX11) : nullptr;
        for (RunningApplication& application : applications)
            application.isActive = active && active->pid == application.pid;
    }
    QHash<qint32, QDateTime> seen;
    for (RunningApplication application : nativeApplications(snapshot, *entries)) {
        application.launchDate = m_firstSeen.value(application.pid, QDateTime::currentDateTime());
        seen.insert(application.pid, *application.launchDate);
        // A name still being read holds back the names after it: no later one stands in meanwhile.
        bool reading = false;
        if (const X11DesktopEntry* entry = entries->entryAtPath(application.bundlePath)) {
            application.icon = themeIcon(entry->icon);
            reading = m_iconsBeingRead.contains(entry->icon);
        }
        // Without an entry, the icon theme may know the icon the compositor names or the app id.
        if (application.icon.isNull() && !reading)
            if (const WaylandNativeWindow* first = snapshot.window(toplevelsOf(application.pid).value(0)))
                for (const QString& name : themeIconNamesFor(first->iconName, first->appId)) {
                    application.icon = themeIcon(name);
                    reading = m_iconsBeingRead.contains(name);
                    if (!application.icon.isNull() || reading)
                        break;
                }
        // The placeholder only once the theme has been read for every name.
        if (application.icon.isNull() && !reading)
            application.icon = m_xwayland->icon(application.bundlePath);
        applications.append(std::move(application));
    }
    m_firstSeen = std::move(seen);
    m_applications = std::move(applications);
    m_publishedApplications.publish(m_applications);
}

QList<RunningApplication> WaylandWorkspace::applicationsHere() const
{
    // The window previews activate and sample from their own threads.
    if (QThread::currentThread() == thread())
        return m_applications;
    return m_publishedApplications.read();
}

QList<RunningApplication> WaylandWorkspace::runningApplications() const
{
    return applicationsHere();
}

QStringList WaylandWorkspace::themeIconNamesFor(const QString& compositorIconName, const QString& appId)
{
    QStringList names;
    const auto add = [&](const QString& name) {
        if (!name.isEmpty() && !name.contains(u'/') && !names.contains(name))
            names.append(name);
    };
    add(compositorIconName);
    add(appId);
    add(appId.toLower());
    const QString last = appId.section(u'.', -1);
    add(last);
    add(last.toLower());
    add(QStringLiteral("application-x-executable"));
    return names;
}

QImage WaylandWorkspace::themeIcon(const QString& name) const
{
    if (name.isEmpty())
        return {};
    if (const auto cached = m_themeIcons.constFind(name); cached != m_themeIcons.constEnd())
        return *cached;
    if (m_iconsBeingRead.contains(name) || m_iconsBeingRead.size() >= maximumIcons)
        return {};
    m_iconsBeingRead.insert(name);
    // The theme's files are read off the main thread; the applications are built again with the
    // picture (or its lack) once it is known.
    QPointer<WaylandWorkspace> self(const_cast<WaylandWorkspace*>(this));
    m_iconReads.async([self, icons = m_icons, name] {
        QImage image;
        if (const std::optional<QString> file = icons->themeIconFile(name, kWaylandIconPixels, 1))
            image = icons->render(*file, kWaylandIconPixels);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, name, image] {
            if (!self)
                return;
            self->m_iconsBeingRead.remove(name);
            if (self->m_themeIcons.size() >= maximumIcons)
                self->m_themeIcons.clear();
            self->m_themeIcons.insert(name, image);
            // Built again either way: a name the theme lacks lets the next one be read.
            const QList<RunningApplication> previous = self->m_applications;
            self->rebuild();
            announceWorkspaceChanges(*self, previous, self->m_applications);
        }, Qt::QueuedConnection);
    });
    return {};
}

std::optional<RunningApplication> WaylandWorkspace::application(qint32 pid) const
{
    const QList<RunningApplication> applications = applicationsHere();
    for (const RunningApplication& application : applications)
        if (application.pid == pid)
            return application;
    return std::nullopt;
}

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() const
{
    const QList<RunningApplication> applications = applicationsHere();
    for (const RunningApplication& application : applications)
        if (application.isActive)
            return application;
    return std::nullopt;
}

QList<quint32> WaylandWorkspace::toplevelsOf(qint32 pid) const
{
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    QList<quint32> toplevels;
    if (snapshot.isNativePid(pid)) {
        for (const WaylandNativeWindow& window : snapshot.windows)
            if (window.pid == pid)
                toplevels.append(window.number);
        return toplevels;
    }
    if (const auto& x11 = m_desktop->xwayland())
        for (const X11ClientWindow& window : x11->snapshot().windows)
            if (window.pid == pid)
                if (const quint32 toplevel = snapshot.xwaylandToplevels.value(window.id))
                    toplevels.append(toplevel);
    return toplevels;
}

bool WaylandWorkspace::activate(qint32 pid, ActivationOption options)
{
    const QList<quint32> toplevels = toplevelsOf(pid);
    if (toplevels.isEmpty())
        return m_xwayland->activate(pid, options);
    // The one in front last goes in front again; with every window, the others first.
    const WaylandDesktopSnapshot snapshot = m_desktop->snapshot();
    const quint32 key = toplevels.contains(snapshot.activeToplevel) ? snapshot.activeToplevel : toplevels.last();
    bool sent = false;
    if (options == ActivationOption::AllWindows)
        for (const quint32 toplevel : toplevels)
            if (toplevel != key)
                sent |= m_desktop->toplevels()->activate(toplevel);
    sent |= m_desktop->toplevels()->activate(key);
    return sent;
}

bool WaylandWorkspace::hide(qint32 pid)
{
    const QList<quint32> toplevels = toplevelsOf(pid);
    if (toplevels.isEmpty())
        return m_xwayland->hide(pid);
    bool sent = false;
    for (const quint32 toplevel : toplevels)
        sent |= m_desktop->toplevels()->setMinimized(toplevel, true);
    return sent;
}

bool WaylandWorkspace::unhide(qint32 pid)
{
    const QList<quint32> toplevels = toplevelsOf(pid);
    if (toplevels.isEmpty())
        return m_xwayland->unhide(pid);
    bool sent = false;
    for (const quint32 toplevel : toplevels)
        sent |= m_desktop->toplevels()->setMinimized(toplevel, false);
    return sent;
}

bool WaylandWorkspace::terminate(qint32 pid)
{
    if (!m_desktop->snapshot().isNativePid(pid))
        return m_xwayland->terminate(pid);
    // No process to signal: every window is asked to close.
    bool sent = false;
    for (const quint32 toplevel : toplevelsOf(pid))
        sent |= m_desktop->toplevels()->close(toplevel);
    return sent;
}

bool WaylandWorkspace::forceTerminate(qint32 pid)
{
    // A native client is only asked (where the compositor names its process, the number may
    // have passed to another by the time a signal would reach it).
    return m_desktop->snapshot().isNativePid(pid) ? terminate(pid) : m_xwayland->forceTerminate(pid);
}

std::optional<QString> WaylandWorkspace::applicationPath(const QString& bundleIdentifier) const
{
    return m_xwayland->applicationPath(bundleIdentifier);
}

QCoro::Task<std::expected<RunningApplication, WorkspaceError>> WaylandWorkspace::openApplication(QString bundlePath,
                                                                                                OpenConfiguration configuration)
{
    for (const RunningApplication& running : std::as_const(m_applications)) {
        if (!running.bundlePath.isEmpty() && running.bundlePath == bundlePath) {
            if (configuration.activates)
                activate(running.pid);
            co_return running;
        }
    }
    co_return co_await m_xwayland->openApplication(std::move(bundlePath), std::move(configuration));
}

QCoro::Task<std::expected<void, WorkspaceError>> WaylandWorkspace::openUrl(QUrl url, QString applicationPath)
{
    co_return co_await m_xwayland->openUrl(std::move(url), std::move(applicationPath));
}

QImage WaylandWorkspace::icon(const QString& path) const
{
    return m_xwayland->icon(path);
}

} // namespace quaymark::platform
