#include "X11/X11Workspace.hpp"
#include "Platform/Workspace/WorkspaceChanges.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"
#include "Foundation/NativePath.hpp"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <utility>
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

// How the server lays out Z-format images of a depth; nullopt when it has no such depth.
std::optional<X11ImageLayout> x11ImageLayout(xcb_connection_t* raw, const xcb_get_geometry_reply_t& geometry)
{
    const xcb_setup_t* setup = xcb_get_setup(raw);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
        if (it.data->depth == geometry.depth)
            return X11ImageLayout{geometry.width, geometry.height, geometry.depth, it.data->bits_per_pixel, it.data->scanline_pad,
                                  setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST,
                                  setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST};
    return std::nullopt;
}

// The pixels of a client's drawable, asked for only when both its sides are within an icon's.
struct X11DrawablePixels {
    X11Reply<xcb_get_image_reply_t> reply{nullptr, &std::free};
    X11ImageLayout layout;
    QByteArrayView bytes() const
    {
        return reply ? QByteArrayView(reinterpret_cast<const char*>(reply.get() + 1), qsizetype(reply->length) * 4) : QByteArrayView();
    }
};

X11DrawablePixels x11IconPixels(xcb_connection_t* raw, const xcb_get_geometry_reply_t* geometry, quint32 drawable)
{
    X11DrawablePixels pixels;
    if (!geometry || geometry->width == 0 || geometry->height == 0 || geometry->width > x11_properties::maximumPixmapIconSide
        || geometry->height > x11_properties::maximumPixmapIconSide)
        return pixels;
    const auto layout = x11ImageLayout(raw, *geometry);
    if (!layout)
        return pixels;
    pixels.layout = *layout;
    pixels.reply.reset(xcb_get_image_reply(
        raw, xcb_get_image(raw, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, geometry->width, geometry->height, ~0u), nullptr));
    if (pixels.reply && pixels.reply->depth != geometry->depth)
        pixels.reply.reset();
    return pixels;
}

// The icon of WM_HINTS: its pixmap (and mask), read as the decoders allow.
QImage x11HintsIcon(xcb_connection_t* raw, const X11IconHints& hints)
{
    const auto pixmapGeometry = xcb_get_geometry(raw, hints.pixmap);
    const auto maskGeometry = hints.mask ? xcb_get_geometry(raw, hints.mask) : xcb_get_geometry_cookie_t{0};
    X11Reply<xcb_get_geometry_reply_t> pixmap(xcb_get_geometry_reply(raw, pixmapGeometry, nullptr), &std::free);
    X11Reply<xcb_get_geometry_reply_t> mask(hints.mask ? xcb_get_geometry_reply(raw, maskGeometry, nullptr) : nullptr, &std::free);
    const X11DrawablePixels picture = x11IconPixels(raw, pixmap.get(), hints.pixmap);
    if (!picture.reply)
        return {};
    std::optional<QImage> image = x11_properties::pixmapImage(picture.bytes(), picture.layout);
    if (!image)
        return {};
    if (const X11DrawablePixels cover = x11IconPixels(raw, mask.get(), hints.mask); cover.reply)
        return x11_properties::masked(*image, cover.bytes(), cover.layout);
    return *image;
}

// The window's _NET_WM_ICON picture nearest the wanted size, else the icon pixmap of its WM_HINTS.
QImage x11WindowIcon(X11DesktopConnection& connection, quint32 window)
{
    xcb_connection_t* raw = connection.raw();
    const quint32 iconAtom = connection.atom("_NET_WM_ICON");
    const auto iconCookie = xcb_get_property(raw, 0, window, iconAtom, XCB_ATOM_CARDINAL, 0, kX11MaximumIconWords);
    const auto hintsCookie = xcb_get_property(raw, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    const auto icon = x11TakeProperty(raw, iconCookie);
    const auto hints = x11TakeProperty(raw, hintsCookie);
    if (std::optional<QImage> picture = x11_properties::icon(x11PropertyValue(icon.get()), kX11IconPixels))
        return *picture;
    const std::optional<X11IconHints> named = x11_properties::iconHints(x11PropertyValue(hints.get()));
    return named && named->pixmap ? x11HintsIcon(raw, *named) : QImage();
}

// The user's terminal for Terminal=true entries, looked up at each launch.
QStringList terminal(const X11DesktopEntryIndex& entries)
{
    return x11_desktop_entries::terminalCommand(entries, x11_desktop_entries::searchFoldersFromEnvironment());
}

// The application a process's first window names.
RunningApplication x11ApplicationOf(const X11ClientWindow& window, const X11DesktopEntryIndex& entries, qint32 ownPid)
{
    RunningApplication application;
    application.pid = window.pid;
    if (window.pid == ownPid)
        application.activationPolicy = ActivationPolicy::Accessory;
    const X11DesktopEntry* entry = entries.match({window.desktopFileHint, window.instanceName, window.className, window.executable});
    if (entry) {
        application.bundleIdentifier = x11IdentifierOf(*entry);
        application.bundlePath = entry->path;
        application.name = entry->name;
    }
    if (application.name.isEmpty())
        application.name = window.className.isEmpty() ? QFileInfo(window.executable).fileName() : window.className;
    return application;
}

bool x11SameUser(qint32 pid)
{
    struct stat info{};
    const QByteArray path = QByteArray("/proc/") + QByteArray::number(pid);
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

} // namespace

X11Workspace::X11Workspace(std::shared_ptr<X11DesktopConnection> connection, std::shared_ptr<LiveDesktopEntryIndex> entries,
                           std::shared_ptr<const ProcessRecords> processes)
    : m_connection(std::move(connection)), m_entries(entries ? std::move(entries) : std::make_shared<LiveDesktopEntryIndex>()),
      m_processes(std::move(processes))
{
    if (m_connection) {
        connect(m_connection.get(), &X11DesktopConnection::snapshotChanged, this, &X11Workspace::snapshotChanged);
        // The desktop follows the changes of every listed window: of their icons too, for this.
        m_iconAtom = m_connection->atom("_NET_WM_ICON");
        m_iconHandler = m_connection->shared()->addHandler([this](const xcb_generic_event_t& event) { iconChanged(event); },
                                                           {m_iconAtom, XCB_ATOM_WM_HINTS});
    }
    // A walk of the folders runs off the main thread: its change comes here queued.
    connect(m_entries.get(), &LiveDesktopEntryIndex::changed, this, [this] {
        m_icons.clear();
        const QList<RunningApplication> previous = m_applications;
        rebuild();
        announceChanges(previous);
    }, Qt::QueuedConnection);
    rebuild();
    publishApplications();
}

X11Workspace::~X11Workspace()
{
    if (m_connection)
        m_connection->shared()->removeHandler(m_iconHandler);
}

void X11Workspace::iconChanged(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if ((notify.atom != m_iconAtom && notify.atom != XCB_ATOM_WM_HINTS) || !m_windowIcons.remove(notify.window))
        return;
    bool asked = false;
    for (auto it = m_iconWindows.cbegin(); !asked && it != m_iconWindows.cend(); ++it)
        asked = it.value() == notify.window;
    if (!asked || std::exchange(m_iconRebuildQueued, true))
        return;
    // Once for the writes of one moment (a picture and its hints).
    QTimer::singleShot(0, this, [this] {
        m_iconRebuildQueued = false;
        const QList<RunningApplication> previous = m_applications;
        rebuild();
        announceChanges(previous);
    });
}

QImage X11Workspace::windowIcon(quint32 window)
{
    if (const auto cached = m_windowIcons.constFind(window); cached != m_windowIcons.constEnd())
        return *cached;
    if (m_windowIcons.size() >= X11DesktopConnection::maximumWindows)
        m_windowIcons.clear();
    return *m_windowIcons.insert(window, x11WindowIcon(*m_connection, window));
}

QDateTime X11Workspace::launchDateOf(qint32 pid) const
{
    if (m_processes)
        if (const auto record = m_processes->record(pid); record && record->startTime && record->startTime->isValid())
            return *record->startTime;
    return QDateTime::currentDateTime();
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
    // Of each application: its windows, and those minimised.
    QList<int> minimizedWindows;
    QList<int> allWindows;
    // The windows by id, looked up once each in mapping order: through the snapshot's positions
    // where it keeps them.
    QHash<quint32, const X11ClientWindow*> byId;
    if (snapshot.positions.isEmpty()) {
        byId.reserve(snapshot.windows.size());
        for (const X11ClientWindow& window : snapshot.windows)
            byId.insert(window.id, &window);
    }
    auto windowOf = [&](quint32 id) { return snapshot.positions.isEmpty() ? byId.value(id) : snapshot.window(id); };
    qint32 lastPid = 0;
    int lastIndex = -1;
    for (const quint32 id : snapshot.mappingOrder) {
        const X11ClientWindow* window = windowOf(id);
        if (!window || !isApplicationWindow(*window))
            continue;
        // A process's windows often follow each other.
        int index = lastIndex >= 0 && lastPid == window->pid ? lastIndex : byPid.value(window->pid, -1);
        if (index >= 0) {
            ++allWindows[index];
            minimizedWindows[index] += window->minimized;
            lastPid = window->pid;
            lastIndex = index;
            continue;
        }
        index = int(result.size());
        allWindows.append(1);
        minimizedWindows.append(window->minimized);
        lastPid = window->pid;
        lastIndex = index;
        byPid.insert(window->pid, int(result.size()));
        result.append(x11ApplicationOf(*window, entries, ownPid));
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
    const X11ClientWindow* active = windowOf(snapshot.activeWindow);
    for (qsizetype i = 0; i < result.size(); ++i) {
        RunningApplication& application = result[i];
        application.isActive = active && active->pid == application.pid;
        // A process with only a tray item shows no window.
        application.isHidden = minimizedWindows.value(i) == allWindows.value(i);
    }
    return result;
}

void X11Workspace::rebuild()
{
    static const X11DesktopSnapshot none;
    const X11DesktopSnapshot& snapshot = m_connection ? m_connection->snapshot() : none;
    const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
    QList<RunningApplication> applications = X11Workspace::applications(snapshot, *entries, qint32(::getpid()), m_trayProcesses);
    m_windowsLookedAt += quint64(snapshot.mappingOrder.size());
    noteWindows(snapshot);
    m_iconWindows.clear();
    for (RunningApplication& application : applications) {
        // What was known of the process stays: when it started, its icon.
        for (const RunningApplication& known : std::as_const(m_applications)) {
            if (known.pid == application.pid) {
                application.launchDate = known.launchDate;
                if (known.bundlePath == application.bundlePath)
                    application.icon = known.icon;
            }
        }
        if (!application.launchDate)
            application.launchDate = launchDateOf(application.pid);
        if (application.icon.isNull()) {
            if (const X11DesktopEntry* entry = entries->entryAtPath(application.bundlePath))
                application.icon = themeIcon(entry->icon);
        }
    }
    // The rest are asked for one through their top windows.
    QList<qint32> iconless;
    for (const RunningApplication& application : std::as_const(applications))
        if (application.icon.isNull())
            iconless.append(application.pid);
    const QHash<qint32, quint32> tops = topWindowsOf(iconless);
    for (RunningApplication& application : applications) {
        if (!application.icon.isNull())
            continue;
        const quint32 top = tops.value(application.pid);
        if (top != 0)
            application.icon = windowIcon(top);
        if (application.icon.isNull())
            m_iconWindows.insert(application.pid, top);
    }
    for (const RunningApplication& application : std::as_const(applications)) {
        if (application.bundlePath.isEmpty() || application.icon.isNull())
            continue;
        const auto shown = m_shownEntryIcons.constFind(application.bundlePath);
        if (shown != m_shownEntryIcons.constEnd() && shown->cacheKey() == application.icon.cacheKey())
            continue;
        if (m_shownEntryIcons.size() >= maximumIcons)
            m_shownEntryIcons.clear();
        m_shownEntryIcons.insert(application.bundlePath, application.icon);
        m_icons.remove(application.bundlePath);
    }
    m_applications = std::move(applications);
}

void X11Workspace::noteWindows(const X11DesktopSnapshot& snapshot)
{
    m_applicationWindows.clear();
    m_mappingOrder = snapshot.mappingOrder;
    // Followed only while the snapshot and the mapping order list each window once.
    m_windowsFollowed = snapshot.positions.size() == snapshot.windows.size()
        && QSet<quint32>(snapshot.mappingOrder.cbegin(), snapshot.mappingOrder.cend()).size() == snapshot.mappingOrder.size();
    for (qsizetype i = 0; m_windowsFollowed && i < snapshot.mappingOrder.size(); ++i) {
        const X11ClientWindow* window = snapshot.window(snapshot.mappingOrder.at(i));
        if (!window || !isApplicationWindow(*window))
            continue;
        ApplicationWindows& windows = m_applicationWindows[window->pid];
        if (windows.all++ == 0)
            windows.first = window->id;
        windows.minimized += window->minimized;
    }
    if (!m_windowsFollowed)
        m_applicationWindows.clear();
}

bool X11Workspace::followWindows(const X11DesktopChange& change, const X11DesktopSnapshot& current)
{
    if (!m_windowsFollowed || current.positions.size() != current.windows.size())
        return false;
    // The mapping order is the one before less some windows, with some after: those that went
    // and came are found past the common start, a few at most.
    const QList<quint32>& before = m_mappingOrder;
    const QList<quint32>& now = current.mappingOrder;
    const qsizetype common = std::mismatch(before.cbegin(), before.cend(), now.cbegin(), now.cend()).first - before.cbegin();
    QList<quint32> unlisted;
    qsizetype kept = common;
    for (qsizetype i = common; i < before.size(); ++i) {
        if (kept < now.size() && now.at(kept) == before.at(i)) {
            ++kept;
        } else {
            unlisted.append(before.at(i));
            if (unlisted.size() > followedWindows)
                return false;
        }
    }
    const QList<quint32> listed = now.mid(kept);
    if (listed.size() > followedWindows)
        return false;
    for (const quint32 id : listed)
        if (unlisted.contains(id) || std::find(now.cbegin(), now.cbegin() + kept, id) != now.cbegin() + kept || listed.count(id) > 1)
            return false; // moved in the order, or listed twice
    const auto removedRecord = [&](quint32 id) -> const X11ClientWindow* {
        for (const X11ClientWindow& window : change.removed)
            if (window.id == id)
                return &window;
        return nullptr;
    };
    // A window's record before the change, and after it.
    const auto recordBefore = [&](quint32 id) -> const X11ClientWindow* {
        if (change.added.contains(id))
            return nullptr;
        if (const X11ClientWindow* removed = removedRecord(id))
            return removed;
        if (const auto earlier = change.before.constFind(id); earlier != change.before.constEnd())
            return &*earlier;
        return current.window(id);
    };
    const auto counts = [](const X11ClientWindow* window) { return window && isApplicationWindow(*window); };
    const qint32 ownPid = qint32(::getpid());
    const auto trayShows = [&](qint32 pid) {
        for (const StatusNotifierProcess& tray : std::as_const(m_trayProcesses))
            if (tray.pid == pid && pid > 0 && pid != ownPid)
                return true;
        return false;
    };
    QHash<qint32, ApplicationWindows> windows; // of the processes the change touches, as they become
    const auto counted = [&](qint32 pid) -> ApplicationWindows& {
        const auto found = windows.find(pid);
        return found != windows.end() ? *found : *windows.insert(pid, m_applicationWindows.value(pid));
    };
    QSet<qint32> touched;  // processes whose windows, listed or stacked, came or went
    QSet<qint32> unnamed;  // applications whose naming window went
    QList<qint32> launched;
    // A window that makes an application no more, and one that makes one from now on.
    const auto leaves = [&](quint32 id, const X11ClientWindow& window) {
        ApplicationWindows& of = counted(window.pid);
        if (--of.all < 0)
            return false;
        of.minimized -= window.minimized;
        if (id == of.first)
            unnamed.insert(window.pid);
        touched.insert(window.pid);
        return true;
    };
    const auto enters = [&](quint32 id, const X11ClientWindow& window) {
        ApplicationWindows& of = counted(window.pid);
        if (of.all++ == 0) {
            if (m_applicationWindows.value(window.pid).all > 0 || trayShows(window.pid))
                return false; // went and came again in the change, or a tray item's accessory takes a window
            of.first = id;
            launched.append(window.pid);
        }
        of.minimized += window.minimized;
        touched.insert(window.pid);
        return true;
    };
    for (const quint32 id : std::as_const(unlisted)) {
        ++m_windowsLookedAt;
        if (const X11ClientWindow* window = recordBefore(id); counts(window) && !leaves(id, *window))
            return false;
    }
    // The windows listed before and after whose records came, went or changed: a window manager
    // may change its stacking list before or after its client list, so a listed window's record
    // may go before the window is unlisted, or come after it was listed.
    const auto stillListed = [&](quint32 id) { return !unlisted.contains(id) && !listed.contains(id) && now.contains(id); };
    const auto followRecord = [&](quint32 id, const X11ClientWindow* was, const X11ClientWindow* is) {
        ++m_windowsLookedAt;
        if (counts(was) && counts(is)) {
            if (is->pid != was->pid || is->desktopFileHint != was->desktopFileHint || is->instanceName != was->instanceName
                || is->className != was->className || is->executable != was->executable)
                return false;
            counted(is->pid).minimized += int(is->minimized) - int(was->minimized);
            return true;
        }
        if (counts(was))
            return leaves(id, *was);
        if (!counts(is))
            return true;
        // A window of an application listed before the one that names it would name it instead.
        if (const ApplicationWindows& of = counted(is->pid); of.all > 0 && now.indexOf(id) < now.indexOf(of.first))
            return false;
        return enters(id, *is);
    };
    for (auto it = change.before.cbegin(); it != change.before.cend(); ++it)
        if (stillListed(it.key()) && !followRecord(it.key(), &*it, current.window(it.key())))
            return false;
    for (const quint32 id : change.added)
        if (stillListed(id) && !followRecord(id, nullptr, current.window(id)))
            return false;
    for (const X11ClientWindow& window : change.removed)
        if (stillListed(window.id) && !followRecord(window.id, &window, nullptr))
            return false;
    // Windows stacked and not listed count for the top window an application's icon is asked of.
    for (const quint32 id : change.added)
        if (const X11ClientWindow* window = current.window(id); counts(window))
            touched.insert(window->pid);
    for (const X11ClientWindow& window : change.removed)
        if (counts(&window))
            touched.insert(window.pid);
    for (auto it = change.before.cbegin(); it != change.before.cend(); ++it) {
        const X11ClientWindow* window = current.window(it.key());
        if (window && (counts(window) != counts(&*it) || window->pid != it->pid)) {
            touched.insert(window->pid);
            touched.insert(it->pid);
        }
    }
    for (const quint32 id : listed) {
        ++m_windowsLookedAt;
        if (const X11ClientWindow* window = current.window(id); counts(window) && !enters(id, *window))
            return false;
    }
    for (const qint32 pid : std::as_const(touched)) {
        const int all = windows.contains(pid) ? windows.value(pid).all : m_applicationWindows.value(pid).all;
        // An application whose naming window went while others stay, or one without an icon that
        // may take another window's, is made anew; so is one that stays as a tray item's accessory.
        if (all > 0 && (unnamed.contains(pid) || m_iconWindows.contains(pid)))
            return false;
        if (all == 0 && windows.contains(pid) && m_applicationWindows.value(pid).all > 0 && trayShows(pid))
            return false;
    }
    for (const qint32 pid : std::as_const(launched))
        if (windows.value(pid).all == 0)
            return false; // came and went in one change

    // The applications that went, those that came (after those with windows, before the
    // accessories of tray items) and their hidden states.
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (it->all > 0) {
            m_applicationWindows.insert(it.key(), *it);
            continue;
        }
        if (!m_applicationWindows.remove(it.key()))
            continue;
        m_iconWindows.remove(it.key());
        m_applications.removeIf([&](const RunningApplication& application) { return application.pid == it.key(); });
    }
    const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
    qsizetype at = 0;
    while (at < m_applications.size() && m_applicationWindows.contains(m_applications.at(at).pid))
        ++at;
    for (const qint32 pid : std::as_const(launched)) {
        RunningApplication application = x11ApplicationOf(*current.window(m_applicationWindows.value(pid).first), *entries, ownPid);
        application.launchDate = launchDateOf(pid);
        if (const X11DesktopEntry* entry = entries->entryAtPath(application.bundlePath))
            application.icon = themeIcon(entry->icon);
        if (application.icon.isNull()) {
            // Its top window, looked for from the top: a window that came stands there.
            quint32 top = 0;
            for (auto it = current.windows.crbegin(); top == 0 && it != current.windows.crend(); ++it) {
                ++m_windowsLookedAt;
                if (it->pid == pid && isApplicationWindow(*it))
                    top = it->id;
            }
            application.icon = windowIcon(top);
            if (application.icon.isNull())
                m_iconWindows.insert(pid, top);
        }
        m_applications.insert(at++, std::move(application));
    }
    const X11ClientWindow* active = current.window(current.activeWindow);
    for (RunningApplication& application : m_applications) {
        application.isActive = active && active->pid == application.pid;
        if (const auto of = windows.constFind(application.pid); of != windows.constEnd() && of->all > 0)
            application.isHidden = of->minimized == of->all;
    }
    m_mappingOrder = now;
    return true;
}

void X11Workspace::snapshotChanged(const X11DesktopChange& change, const X11DesktopSnapshot& current)
{
    bool touched = change.mappingOrderChanged || !change.added.isEmpty() || !change.removed.isEmpty();
    for (auto it = change.before.cbegin(); !touched && it != change.before.cend(); ++it) {
        const X11ClientWindow* now = current.window(it.key());
        touched = !now || now->pid != it->pid || now->skipTaskbar != it->skipTaskbar || now->type != it->type
            || now->minimized != it->minimized || now->desktopFileHint != it->desktopFileHint || now->instanceName != it->instanceName
            || now->className != it->className || now->executable != it->executable;
    }
    for (const X11ClientWindow& gone : change.removed)
        m_windowIcons.remove(gone.id);
    // An application without an icon is asked for one through its top window, which a new stacking
    // may change: only a new top window is asked.
    if (!touched && change.orderChanged && !m_iconWindows.isEmpty()) {
        const QHash<qint32, quint32> tops = topWindowsOf(m_iconWindows.keys());
        for (auto it = m_iconWindows.cbegin(); !touched && it != m_iconWindows.cend(); ++it)
            touched = tops.value(it.key()) != it.value();
    }
    if (!touched && change.previousActiveWindow == current.activeWindow)
        return;
    const QList<RunningApplication> previous = m_applications;
    if (touched) {
        if (!followWindows(change, current))
            rebuild();
    } else {
        // Only the active window changed: so did only which application is active.
        const X11ClientWindow* active = current.window(current.activeWindow);
        for (RunningApplication& application : m_applications)
            application.isActive = active && active->pid == application.pid;
    }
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
    publishApplications();
    announceWorkspaceChanges(*this, previous, m_applications);
}

void X11Workspace::publishApplications()
{
    m_publishedApplications.publish(m_applications);
}

QList<RunningApplication> X11Workspace::applicationsHere() const
{
    // The window previews activate and sample from their own threads.
    if (QThread::currentThread() == thread())
        return m_applications;
    return m_publishedApplications.read();
}

X11DesktopSnapshot X11Workspace::snapshotHere() const
{
    return m_connection ? m_connection->snapshotHere() : X11DesktopSnapshot{};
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
    if (!m_connection)
        return windows;
    const X11DesktopSnapshot snapshot = snapshotHere();
    for (const X11ClientWindow& window : snapshot.windows)
        if (window.pid == pid && isApplicationWindow(window))
            windows.append(window.id);
    return windows;
}

QHash<qint32, quint32> X11Workspace::topWindowsOf(const QList<qint32>& pids) const
{
    QHash<qint32, quint32> tops;
    if (!m_connection || pids.isEmpty())
        return tops;
    const QSet<qint32> wanted(pids.cbegin(), pids.cend());
    const X11DesktopSnapshot snapshot = snapshotHere();
    for (const X11ClientWindow& window : snapshot.windows)
        if (wanted.contains(window.pid) && isApplicationWindow(window))
            tops.insert(window.pid, window.id); // bottom to top: the last stays
    return tops;
}

QList<RunningApplication> X11Workspace::runningApplications() const
{
    return applicationsHere();
}

std::optional<RunningApplication> X11Workspace::application(qint32 pid) const
{
    const QList<RunningApplication> applications = applicationsHere();
    for (const RunningApplication& application : applications)
        if (application.pid == pid)
            return application;
    return std::nullopt;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    const QList<RunningApplication> applications = applicationsHere();
    for (const RunningApplication& application : applications)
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
    const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
    if (const X11DesktopEntry* entry = x11EntryForIdentifier(*entries, bundleIdentifier))
        return entry->path;
    return std::nullopt;
}

QCoro::Task<std::expected<RunningApplication, WorkspaceError>> X11Workspace::openApplication(QString bundlePath,
                                                                                            OpenConfiguration configuration)
{
    const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
    const X11DesktopEntry* entry = entries->entryAtPath(bundlePath);
    if (!entry)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound, bundlePath});
    for (const RunningApplication& running : std::as_const(m_applications)) {
        if (running.bundlePath == bundlePath) {
            if (configuration.activates)
                activate(running.pid);
            co_return running;
        }
    }
    const auto request = x11_desktop_entries::launchRequest(*entry, configuration.arguments, terminal(*entries));
    if (!request)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed, QStringLiteral("no command in ") + bundlePath});
    const auto pid = ProcessRunner::startDetached(*request);
    if (!pid)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed, pid.error().message});
    RunningApplication launched;
    launched.pid = qint32(*pid);
    launched.bundleIdentifier = x11IdentifierOf(*entry);
    launched.bundlePath = entry->path;
    launched.name = entry->name;
    launched.launchDate = launchDateOf(launched.pid);
    launched.icon = themeIcon(entry->icon);
    launched.isFinishedLaunching = false;
    co_return launched;
}

void X11Workspace::useAppBindings(std::shared_ptr<const AppBindings> bindings)
{
    m_bindings = std::move(bindings);
}

QCoro::Task<std::expected<void, WorkspaceError>> X11Workspace::openUrl(QUrl url, QString applicationPath)
{
    if (applicationPath.isEmpty() && url.isLocalFile() && m_bindings) {
        const QString path = url.toLocalFile();
        if (const std::optional<QString> handler = m_bindings->defaultApplicationForFile(path))
            applicationPath = *handler;
        else if (!QFileInfo(path).isDir())
            co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound,
                                                     QStringLiteral("no application opens files of type ")
                                                         + QMimeDatabase().mimeTypeForFile(path).name()});
    }
    std::optional<ProcessRequest> request;
    if (!applicationPath.isEmpty()) {
        const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
        const X11DesktopEntry* entry = entries->entryAtPath(applicationPath);
        if (!entry)
            co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound, applicationPath});
        request = x11_desktop_entries::launchRequest(*entry, {NativePath::externalFileUrl(url).toString(QUrl::FullyEncoded)}, terminal(*entries));
    } else if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !opener.isEmpty()) {
        request = ProcessRequest{};
        request->program = opener;
        request->arguments = {NativePath::externalFileUrl(url).toString(QUrl::FullyEncoded)};
    }
    if (!request || !ProcessRunner::startDetached(*request))
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed, url.toString()});
    co_return {};
}

QImage X11Workspace::icon(const QString& path) const
{
    if (const auto cached = m_icons.constFind(path); cached != m_icons.constEnd())
        return *cached;
    QImage image;
    const std::shared_ptr<const X11DesktopEntryIndex> entries = m_entries->current();
    if (const X11DesktopEntry* entry = entries->entryAtPath(path)) {
        image = themeIcon(entry->icon);
        // An entry whose icon the theme lacks shows what its application showed while it ran.
        if (image.isNull())
            image = m_shownEntryIcons.value(path);
    }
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
