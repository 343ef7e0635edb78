#include "X11/X11Workspace.hpp"
#include "X11/X11Properties.hpp"
#include "Foundation/NativePath.hpp"
#include "Foundation/ProcessRunner.hpp"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

constexpr int kX11IconPixels = 64;
// _NET_WM_ICON is read up to this many 32-bit words (a 256 × 256 icon and its smaller sizes).
constexpr quint32 kX11MaximumIconWords = 256 * 256 + 128 * 128 + 64 * 64 + 48 * 48 + 32 * 32 + 16 * 16 + 12;
constexpr quint32 kX11PagerSourceIndication = 2;

QString x11IdentifierOf(const X11DesktopEntry& entry)
{
    return entry.id.endsWith(QLatin1String(".desktop")) ? entry.id.chopped(8) : entry.id;
}

const X11DesktopEntry* x11EntryForIdentifier(const X11DesktopEntryIndex& entries, const QString& identifier)
{
    if (const X11DesktopEntry* found = entries.entry(identifier))
        return found;
    return entries.entry(identifier + QStringLiteral(".desktop"));
}

QImage x11ThemeIcon(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    return icon.pixmap(kX11IconPixels, kX11IconPixels).toImage();
}

// The largest picture of _NET_WM_ICON up to the wanted size, else the smallest above it.
QImage x11WindowIcon(X11DesktopConnection& connection, quint32 window)
{
    xcb_connection_t* raw = connection.raw();
    const auto cookie = xcb_get_property(raw, 0, window, connection.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, kX11MaximumIconWords);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(raw, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* words = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const qsizetype count = xcb_get_property_value_length(reply.get()) / 4;
    const quint32* best = nullptr;
    quint32 bestWidth = 0;
    quint32 bestHeight = 0;
    for (qsizetype at = 0; at + 2 <= count;) {
        const quint32 width = words[at];
        const quint32 height = words[at + 1];
        const qsizetype pixels = qsizetype(width) * height;
        if (width == 0 || height == 0 || at + 2 + pixels > count)
            break;
        const bool better = !best || (width <= kX11IconPixels ? (width > bestWidth || bestWidth > kX11IconPixels) : width < bestWidth && bestWidth > kX11IconPixels);
        if (better) {
            best = words + at + 2;
            bestWidth = width;
            bestHeight = height;
        }
        at += 2 + pixels;
    }
    if (!best)
        return {};
    QImage image(int(bestWidth), int(bestHeight), QImage::Format_ARGB32);
    for (quint32 y = 0; y < bestHeight; ++y)
        std::memcpy(image.scanLine(int(y)), best + qsizetype(y) * bestWidth, bestWidth * 4);
    return image;
}

bool x11SameUser(qint32 pid)
{
    struct stat info{};
    const QByteArray path = QByteArray("/proc/") + QByteArray::number(pid);
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

} // namespace

X11Workspace::X11Workspace(std::shared_ptr<X11DesktopConnection> connection, X11DesktopEntryIndex entries)
    : m_connection(std::move(connection)), m_entries(std::move(entries))
{
    connect(m_connection.get(), &X11DesktopConnection::snapshotChanged, this, &X11Workspace::snapshotChanged);
    rebuild();
}

bool X11Workspace::isApplicationWindow(const X11ClientWindow& window)
{
    return window.pid > 0 && !window.skipTaskbar
        && (window.type == X11WindowType::Normal || window.type == X11WindowType::Dialog || window.type == X11WindowType::Utility);
}

QList<RunningApplication> X11Workspace::applications(const X11DesktopSnapshot& snapshot, const X11DesktopEntryIndex& entries,
                                                     qint32 ownPid, const QList<StatusNotifierProcess>& trayProcesses)
{
    QList<RunningApplication> result;
    QHash<qint32, int> byPid;
    QHash<qint32, int> minimizedWindows;
    QHash<qint32, int> allWindows;
    // The windows by id, looked up once each in mapping order.
    QHash<quint32, const X11ClientWindow*> byId;
    byId.reserve(snapshot.windows.size());
    for (const X11ClientWindow& window : snapshot.windows)
        byId.insert(window.id, &window);
    for (const quint32 id : snapshot.mappingOrder) {
        const X11ClientWindow* window = byId.value(id);
        if (!window || !isApplicationWindow(*window))
            continue;
        ++allWindows[window->pid];
        if (window->minimized)
            ++minimizedWindows[window->pid];
        if (byPid.contains(window->pid))
            continue;
        RunningApplication application;
        application.pid = window->pid;
        if (window->pid == ownPid)
            application.activationPolicy = ActivationPolicy::Accessory;
        const X11DesktopEntry* entry = entries.match(
            {window->desktopFileHint, window->instanceName, window->className, window->executable});
        if (entry) {
            application.bundleIdentifier = x11IdentifierOf(*entry);
            application.bundlePath = entry->path;
            application.name = entry->name;
        }
        if (application.name.isEmpty())
            application.name = window->className.isEmpty() ? QFileInfo(window->executable).fileName() : window->className;
        byPid.insert(window->pid, int(result.size()));
        result.append(std::move(application));
    }
    // Tray items without a window: accessories.
    for (const StatusNotifierProcess& tray : trayProcesses) {
        if (tray.pid <= 0 || tray.pid == ownPid || byPid.contains(tray.pid))
            continue;
        RunningApplication application;
        application.pid = tray.pid;
        application.activationPolicy = ActivationPolicy::Accessory;
        if (!tray.executable.isEmpty())
            if (const X11DesktopEntry* entry = entries.match({{}, {}, {}, tray.executable})) {
                application.bundleIdentifier = x11IdentifierOf(*entry);
                application.bundlePath = entry->path;
                application.name = entry->name;
            }
        if (application.name.isEmpty())
            application.name = QFileInfo(tray.executable).fileName();
        byPid.insert(tray.pid, int(result.size()));
        result.append(std::move(application));
    }
    const X11ClientWindow* active = byId.value(snapshot.activeWindow);
    for (RunningApplication& application : result) {
        application.isActive = active && active->pid == application.pid;
        application.isHidden = minimizedWindows.value(application.pid) == allWindows.value(application.pid);
    }
    return result;
}

void X11Workspace::rebuild()
{
    const X11DesktopSnapshot& snapshot = m_connection->snapshot();
    QList<RunningApplication> applications = X11Workspace::applications(snapshot, m_entries, qint32(::getpid()), m_trayProcesses);
    for (RunningApplication& application : applications) {
        // What was known of the process stays: when it was first seen, its icon.
        for (const RunningApplication& known : std::as_const(m_applications)) {
            if (known.pid == application.pid) {
                application.launchDate = known.launchDate;
                if (known.bundlePath == application.bundlePath)
                    application.icon = known.icon;
            }
        }
        if (!application.launchDate)
            application.launchDate = QDateTime::currentDateTime();
        if (application.icon.isNull()) {
            if (const X11DesktopEntry* entry = m_entries.entryAtPath(application.bundlePath))
                application.icon = themeIcon(entry->icon);
        }
        if (application.icon.isNull()) {
            const QList<quint32> windows = windowsOf(application.pid);
            if (!windows.isEmpty())
                application.icon = x11WindowIcon(*m_connection, windows.last());
        }
    }
    m_applications = std::move(applications);
}

void X11Workspace::snapshotChanged(const X11DesktopSnapshot&, const X11DesktopSnapshot&)
{
    const QList<RunningApplication> previous = m_applications;
    rebuild();
    announceChanges(previous);
}

void X11Workspace::setTrayProcesses(QList<StatusNotifierProcess> processes)
{
    if (processes == m_trayProcesses)
        return;
    m_trayProcesses = std::move(processes);
    const QList<RunningApplication> previous = m_applications;
    rebuild();
    announceChanges(previous);
}

void X11Workspace::announceChanges(const QList<RunningApplication>& previous)
{
    auto find = [](const QList<RunningApplication>& list, qint32 pid) -> const RunningApplication* {
        for (const RunningApplication& application : list)
            if (application.pid == pid)
                return &application;
        return nullptr;
    };
    for (const RunningApplication& application : previous)
        if (!find(m_applications, application.pid))
            Q_EMIT applicationTerminated(application);
    for (const RunningApplication& application : std::as_const(m_applications)) {
        const RunningApplication* before = find(previous, application.pid);
        if (!before) {
            Q_EMIT applicationLaunched(application);
            if (application.isActive)
                Q_EMIT applicationActivated(application);
            continue;
        }
        if (before->isHidden != application.isHidden)
            application.isHidden ? Q_EMIT applicationHidden(application) : Q_EMIT applicationUnhidden(application);
    }
    for (const RunningApplication& application : previous) {
        const RunningApplication* now = find(m_applications, application.pid);
        if (application.isActive && (!now || !now->isActive))
            Q_EMIT applicationDeactivated(now ? *now : application);
    }
    for (const RunningApplication& application : std::as_const(m_applications)) {
        const RunningApplication* before = find(previous, application.pid);
        if (before && application.isActive && !before->isActive)
            Q_EMIT applicationActivated(application);
    }
}

QImage X11Workspace::themeIcon(const QString& name) const
{
    if (const auto cached = m_themeIcons.constFind(name); cached != m_themeIcons.constEnd())
        return *cached;
    if (m_themeIcons.size() >= maximumIcons)
        m_themeIcons.clear();
    return *m_themeIcons.insert(name, x11ThemeIcon(name));
}

QList<quint32> X11Workspace::windowsOf(qint32 pid) const
{
    QList<quint32> windows;
    for (const X11ClientWindow& window : m_connection->snapshot().windows)
        if (window.pid == pid && isApplicationWindow(window))
            windows.append(window.id);
    return windows;
}

QList<RunningApplication> X11Workspace::runningApplications() const
{
    return m_applications;
}

std::optional<RunningApplication> X11Workspace::application(qint32 pid) const
{
    for (const RunningApplication& application : m_applications)
        if (application.pid == pid)
            return application;
    return std::nullopt;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    for (const RunningApplication& application : m_applications)
        if (application.isActive)
            return application;
    return std::nullopt;
}

bool X11Workspace::activate(qint32 pid, ActivationOption options)
{
    QList<quint32> windows = windowsOf(pid);
    if (windows.isEmpty())
        return false;
    if (options != ActivationOption::AllWindows)
        windows = {windows.last()};
    // Bottom to top, so the most recent ends in front.
    bool sent = false;
    for (const quint32 window : windows)
        sent |= m_connection->sendRootMessage(window, "_NET_ACTIVE_WINDOW", {kX11PagerSourceIndication, 0, 0, 0, 0});
    return sent;
}

bool X11Workspace::hide(qint32 pid)
{
    const QList<quint32> windows = windowsOf(pid);
    for (const quint32 window : windows)
        m_connection->sendRootMessage(window, "WM_CHANGE_STATE", {x11IconicState, 0, 0, 0, 0});
    return !windows.isEmpty();
}

bool X11Workspace::unhide(qint32 pid)
{
    const QList<quint32> windows = windowsOf(pid);
    for (const quint32 window : windows)
        m_connection->mapWindow(window);
    return !windows.isEmpty();
}

bool X11Workspace::terminate(qint32 pid)
{
    const QList<quint32> windows = windowsOf(pid);
    for (const quint32 window : windows)
        m_connection->sendRootMessage(window, "_NET_CLOSE_WINDOW", {0, kX11PagerSourceIndication, 0, 0, 0});
    return !windows.isEmpty();
}

bool X11Workspace::forceTerminate(qint32 pid)
{
    if (!application(pid) || pid <= 1 || pid == ::getpid() || !x11SameUser(pid))
        return false;
    return ::kill(pid, SIGKILL) == 0;
}

std::optional<QString> X11Workspace::applicationPath(const QString& bundleIdentifier) const
{
    if (const X11DesktopEntry* entry = x11EntryForIdentifier(m_entries, bundleIdentifier))
        return entry->path;
    return std::nullopt;
}

QCoro::Task<std::expected<RunningApplication, WorkspaceError>> X11Workspace::openApplication(QString bundlePath,
                                                                                            OpenConfiguration configuration)
{
    const X11DesktopEntry* entry = m_entries.entryAtPath(bundlePath);
    if (!entry)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound, bundlePath});
    for (const RunningApplication& running : std::as_const(m_applications)) {
        if (running.bundlePath == bundlePath) {
            if (configuration.activates)
                activate(running.pid);
            co_return running;
        }
    }
    const auto command = x11_desktop_entries::expandExec(*entry, configuration.arguments);
    if (!command)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed, QStringLiteral("no command in ") + bundlePath});
    // The files' paths reach the application as their bytes.
    const auto started = ProcessRunner::startDetached(ProcessRequest{.program = command->first(), .arguments = command->mid(1)});
    if (!started)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed, command->first()});
    const qint64 pid = *started;
    RunningApplication launched;
    launched.pid = qint32(pid);
    launched.bundleIdentifier = x11IdentifierOf(*entry);
    launched.bundlePath = entry->path;
    launched.name = entry->name;
    launched.launchDate = QDateTime::currentDateTime();
    launched.icon = themeIcon(entry->icon);
    launched.isFinishedLaunching = false;
    co_return launched;
}

QCoro::Task<std::expected<void, WorkspaceError>> X11Workspace::openUrl(QUrl url, QString applicationPath)
{
    QStringList command;
    if (!applicationPath.isEmpty()) {
        const X11DesktopEntry* entry = m_entries.entryAtPath(applicationPath);
        if (!entry)
            co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound, applicationPath});
        command = x11_desktop_entries::expandExec(*entry, {NativePath::externalFileUrl(url).toString(QUrl::FullyEncoded)}).value_or(QStringList{});
    } else {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!opener.isEmpty())
            command = {opener, NativePath::externalFileUrl(url).toString(QUrl::FullyEncoded)};
    }
    if (command.isEmpty() || !ProcessRunner::startDetached(ProcessRequest{.program = command.first(), .arguments = command.mid(1)}))
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed, url.toString()});
    co_return {};
}

QImage X11Workspace::icon(const QString& path) const
{
    if (const auto cached = m_icons.constFind(path); cached != m_icons.constEnd())
        return *cached;
    QImage image;
    if (const X11DesktopEntry* entry = m_entries.entryAtPath(path))
        image = themeIcon(entry->icon);
    if (image.isNull())
        image = x11ThemeIcon(QMimeDatabase().mimeTypeForFile(path).iconName());
    if (image.isNull())
        image = x11ThemeIcon(QStringLiteral("application-x-executable"));
    if (image.isNull()) {
        image = QImage(kX11IconPixels, kX11IconPixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
    }
    if (m_icons.size() >= maximumIcons)
        m_icons.clear();
    m_icons.insert(path, image);
    return image;
}

} // namespace quaymark::platform
