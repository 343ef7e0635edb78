#include "X11/X11DesktopConnection.hpp"

#include "X11/X11OrderEdit.hpp"
#include "Qt/QtThreadBound.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11ReplyBarrier.hpp"
#include "X11/X11SharedConnection.hpp"
#include "X11/X11WindowOwners.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <climits>
#include <unistd.h>

namespace quaymark::platform {

namespace {

QString x11ProcessExecutable(qint32 pid)
{
    if (pid <= 0)
        return {};
    // One system call: the link of a process of another user or one that ended reads as nothing.
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 ? NativePath::fromNative(QByteArray(target, int(length))) : QString();
}


} // namespace

const X11ClientWindow* X11DesktopSnapshot::window(quint32 id) const
{
    if (!positions.isEmpty()) {
        const qsizetype at = positions.value(id, -1);
        return at >= 0 && at < windows.size() ? &windows.at(at) : nullptr;
    }
    for (const X11ClientWindow& candidate : windows)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

bool X11DesktopSnapshot::operator==(const X11DesktopSnapshot& other) const
{
    return windows == other.windows && mappingOrder == other.mappingOrder && activeWindow == other.activeWindow
        && numberOfDesktops == other.numberOfDesktops && currentDesktop == other.currentDesktop;
}

X11DesktopChange X11DesktopChange::between(const X11DesktopSnapshot& previous, const X11DesktopSnapshot& current)
{
    X11DesktopChange change;
    change.previousActiveWindow = previous.activeWindow;
    change.previousNumberOfDesktops = previous.numberOfDesktops;
    change.previousCurrentDesktop = previous.currentDesktop;
    change.mappingOrderChanged = previous.mappingOrder != current.mappingOrder;
    change.orderChanged = previous.windows.size() != current.windows.size();
    for (qsizetype i = 0; !change.orderChanged && i < current.windows.size(); ++i)
        change.orderChanged = previous.windows.at(i).id != current.windows.at(i).id;
    // A window listed twice is taken where it first stands.
    QHash<quint32, const X11ClientWindow*> earlier;
    earlier.reserve(previous.windows.size());
    for (const X11ClientWindow& window : previous.windows)
        if (!earlier.contains(window.id))
            earlier.insert(window.id, &window);
    QSet<quint32> later;
    later.reserve(current.windows.size());
    for (const X11ClientWindow& window : current.windows) {
        if (later.contains(window.id))
            continue;
        later.insert(window.id);
        if (const X11ClientWindow* before = earlier.value(window.id); !before)
            change.added.append(window.id);
        else if (*before != window)
            change.before.insert(window.id, *before);
    }
    for (const X11ClientWindow& window : previous.windows)
        if (!later.contains(window.id))
            change.removed.append(window);
    return change;
}

bool X11DesktopChange::isEmpty(const X11DesktopSnapshot& current) const
{
    return added.isEmpty() && removed.isEmpty() && before.isEmpty() && !orderChanged && !mappingOrderChanged
        && previousActiveWindow == current.activeWindow && previousNumberOfDesktops == current.numberOfDesktops
        && previousCurrentDesktop == current.currentDesktop;
}

std::shared_ptr<X11DesktopConnection> X11DesktopConnection::connect(const QByteArray& displayName)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    return threadBoundShared(new X11DesktopConnection(std::move(shared), X11ReplyBarrier::connect(displayName)));
}

X11DesktopConnection::X11DesktopConnection(std::shared_ptr<X11SharedConnection> shared, std::unique_ptr<X11ReplyBarrier> barrier)
    : m_shared(std::move(shared)), m_connection(m_shared->raw()), m_root(m_shared->root()), m_barrier(std::move(barrier))
{
    m_shared->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    internAtoms();
    // Windows that do not name their process (_NET_WM_PID) are asked of the server (X-Resource 1.2).
    m_owners = std::make_unique<X11WindowOwners>(m_connection);
    // Other programs write their own hints on every window (a dock its icon places, on each window
    // that comes or goes): only the changes of what a read looks at reach this thread.
    QList<quint32> read(m_hintOfProperty.keyBegin(), m_hintOfProperty.keyEnd());
    read += QList<quint32>(m_rootProperties.cbegin(), m_rootProperties.cend());
    m_handler = m_shared->addHandler([this](const xcb_generic_event_t& event) { handleEvent(event); }, read);
    m_listsWait = new QTimer(this);
    m_listsWait->setSingleShot(true);
    m_listsWait->setInterval(defaultListsWait);
    QObject::connect(m_listsWait, &QTimer::timeout, this, [this] {
        m_awaitingLists = false;
        refreshNamed();
    });
    update();
    publish();
}

X11DesktopSnapshot X11DesktopConnection::snapshotHere() const
{
    // The window previews' inventory, activation and actions read from their own threads.
    if (QThread::currentThread() == thread())
        return m_snapshot;
    return m_published.read();
}

void X11DesktopConnection::publish()
{
    // Shares the lists with the live snapshot until the next read changes them.
    m_published.publish(m_snapshot);
}

X11DesktopConnection::~X11DesktopConnection()
{
    m_shared->removeHandler(m_handler);
}

void X11DesktopConnection::internAtoms()
{
    static constexpr const char* names[] = {
        "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_NUMBER_OF_DESKTOPS",
        "_NET_CURRENT_DESKTOP", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_DESKTOP", "_NET_WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS", "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW",
        "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "COMPOUND_TEXT", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP",
        "_NET_SUPPORTING_WM_CHECK", "_NET_CLOSE_WINDOW", "WM_CHANGE_STATE", "_NET_SHOWING_DESKTOP",
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
    };
    std::array<xcb_intern_atom_cookie_t, std::size(names)> cookies{};
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr), &std::free);
        if (reply && reply->atom != XCB_ATOM_NONE)
            m_atoms.insert(QByteArray(names[i]), reply->atom);
    }
    Atoms& a = m_names;
    a.clientList = atom("_NET_CLIENT_LIST");
    a.stacking = atom("_NET_CLIENT_LIST_STACKING");
    a.active = atom("_NET_ACTIVE_WINDOW");
    a.numberOfDesktops = atom("_NET_NUMBER_OF_DESKTOPS");
    a.currentDesktop = atom("_NET_CURRENT_DESKTOP");
    a.showingDesktop = atom("_NET_SHOWING_DESKTOP");
    a.pid = atom("_NET_WM_PID");
    a.name = atom("_NET_WM_NAME");
    a.utf8 = atom("UTF8_STRING");
    a.compoundText = atom("COMPOUND_TEXT");
    a.desktop = atom("_NET_WM_DESKTOP");
    a.state = atom("_NET_WM_STATE");
    a.type = atom("_NET_WM_WINDOW_TYPE");
    a.extents = atom("_NET_FRAME_EXTENTS");
    a.gtkId = atom("_GTK_APPLICATION_ID");
    a.kdeFile = atom("_KDE_NET_WM_DESKTOP_FILE");
    a.hidden = atom("_NET_WM_STATE_HIDDEN");
    a.fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    a.above = atom("_NET_WM_STATE_ABOVE");
    a.below = atom("_NET_WM_STATE_BELOW");
    a.sticky = atom("_NET_WM_STATE_STICKY");
    a.skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    a.maximizedVertically = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    a.maximizedHorizontally = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    a.types = {
        {atom("_NET_WM_WINDOW_TYPE_NORMAL"), X11WindowType::Normal},
        {atom("_NET_WM_WINDOW_TYPE_DIALOG"), X11WindowType::Dialog},
        {atom("_NET_WM_WINDOW_TYPE_UTILITY"), X11WindowType::Utility},
        {atom("_NET_WM_WINDOW_TYPE_DOCK"), X11WindowType::Dock},
        {atom("_NET_WM_WINDOW_TYPE_DESKTOP"), X11WindowType::Desktop},
    };
    m_hintOfProperty = {
        {a.pid, PidHint}, {a.name, TitleHint}, {XCB_ATOM_WM_NAME, TitleHint}, {XCB_ATOM_WM_CLASS, ClassHint},
        {a.desktop, DesktopHint}, {a.state, StateHint}, {a.type, TypeHint}, {XCB_ATOM_WM_TRANSIENT_FOR, TypeHint}, {a.extents, ExtentsHint},
        {a.gtkId, FileHint}, {a.kdeFile, FileHint},
    };
    m_hintOfProperty.remove(XCB_ATOM_NONE);
    m_rootProperties = {a.clientList, a.stacking, a.active, a.numberOfDesktops, a.currentDesktop};
    m_rootPlaceProperties = {a.numberOfDesktops, a.currentDesktop, a.showingDesktop};
    m_rootPlaceProperties.remove(XCB_ATOM_NONE);
    m_rootProperties += m_rootPlaceProperties;
    m_rootProperties.remove(XCB_ATOM_NONE);
    m_rootValueOfProperty = {
        {a.clientList, ClientListValue}, {a.stacking, StackingValue}, {a.active, ActiveValue},
        {a.numberOfDesktops, DesktopCountValue}, {a.currentDesktop, CurrentDesktopValue},
    };
    m_rootValueOfProperty.remove(XCB_ATOM_NONE);
}

quint32 X11DesktopConnection::atom(const char* name) const
{
    const QByteArray key(name);
    if (const auto found = m_atoms.constFind(key); found != m_atoms.constEnd())
        return *found;
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(key.size()), name), nullptr), &std::free);
    const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE)
        m_atoms.insert(key, value);
    return value;
}

bool X11DesktopConnection::hasWindowManager() const
{
    const quint32 check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto rootCheck = x11Word(
        x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1)).get());
    if (!rootCheck || *rootCheck == 0)
        return false;
    // The check window names itself; a stale property from a window manager that ended does not.
    const auto selfCheck = x11Word(
        x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, *rootCheck, check, XCB_ATOM_WINDOW, 0, 1)).get());
    return selfCheck && *selfCheck == *rootCheck;
}

QString X11DesktopConnection::windowManagerName() const
{
    if (!hasWindowManager())
        return {};
    const quint32 check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto window = x11Word(
        x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1)).get());
    if (!window)
        return {};
    // A name is short: 64 words are read at most.
    const auto name = x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, *window, m_names.name, m_names.utf8, 0, 64));
    return x11_properties::text(x11PropertyValue(name.get()), {m_names.utf8, m_names.compoundText}).value_or(QString());
}

void X11DesktopConnection::setListsWait(std::chrono::milliseconds wait)
{
    m_listsWait->setInterval(wait);
}

void X11DesktopConnection::refresh()
{
    // Asked for by a caller: the root's lists and values too, whatever the events said, now.
    m_rootStale = AllRootValues;
    m_awaitingLists = false;
    refreshNamed();
}

void X11DesktopConnection::refreshNamed()
{
    if (m_awaitingLists) {
        if (!m_listsWait->isActive())
            m_listsWait->start();
        return;
    }
    m_listsWait->stop();
    m_refreshQueued = false;
    const X11DesktopChange change = update();
    publish();
    if (change.isEmpty(m_snapshot))
        return;
    Q_EMIT snapshotChanged(change, m_snapshot);
}

void X11DesktopConnection::reload()
{
    // The processes' programs are no hints of the server's: they stay while the processes own windows.
    for (auto it = m_known.begin(); it != m_known.end(); ++it)
        markStale(it.key(), *it, AllHints);
    refresh();
}

void X11DesktopConnection::markStale(quint32 window, KnownWindow& known, quint16 hints)
{
    known.stale |= hints;
    m_stale.insert(window);
}

void X11DesktopConnection::watchFrame(quint32 window, quint32 parent)
{
    const quint32 frame = parent == m_root ? 0 : parent;
    const quint32 before = m_frameOfClient.value(window);
    if (before == frame)
        return;
    if (before) {
        m_clientOfFrame.remove(before);
        const quint32 none = XCB_EVENT_MASK_NO_EVENT;
        xcb_discard_reply(m_connection, xcb_change_window_attributes_checked(m_connection, before, XCB_CW_EVENT_MASK, &none).sequence);
    }
    m_frameOfClient.remove(window);
    if (!frame || m_clientOfFrame.size() >= maximumWindows)
        return;
    // A frame the window manager maps or unmaps (a window taken in by a new window manager, sent
    // to another desktop) tells the client nothing: its own events name the client's place stale.
    m_frameOfClient.insert(window, frame);
    m_clientOfFrame.insert(frame, window);
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_discard_reply(m_connection, xcb_change_window_attributes_checked(m_connection, frame, XCB_CW_EVENT_MASK, &mask).sequence);
    // The frame may have been mapped between the read and the selection: read again after it.
    if (const auto known = m_known.find(window); known != m_known.end()) {
        markStale(window, *known, PlaceHint);
        if (!std::exchange(m_refreshQueued, true))
            QTimer::singleShot(0, this, &X11DesktopConnection::refreshNamed);
    }
}

void X11DesktopConnection::forget(quint32 window)
{
    // A window the window manager no longer lists (withdrawn, or gone) is watched again if it is
    // listed again. Until then its changes would only wake the program; one that went answers
    // with an error, dropped with the request.
    const quint32 none = XCB_EVENT_MASK_NO_EVENT;
    xcb_discard_reply(m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &none).sequence);
    if (const quint32 frame = m_frameOfClient.take(window)) {
        m_clientOfFrame.remove(frame);
        xcb_discard_reply(m_connection, xcb_change_window_attributes_checked(m_connection, frame, XCB_CW_EVENT_MASK, &none).sequence);
    }
    m_forgotten = true;
}

void X11DesktopConnection::noteChange(quint32 window, quint32 property)
{
    if (window == m_root) {
        if (!m_rootProperties.contains(property))
            return;
        m_refreshQueued = true;
        m_rootStale |= m_rootValueOfProperty.value(property);
        if (m_rootPlaceProperties.contains(property))
            for (auto it = m_known.begin(); it != m_known.end(); ++it)
                markStale(it.key(), *it, PlaceHint);
        return;
    }
    const auto known = m_known.find(window);
    const quint16 hint = m_hintOfProperty.value(property);
    if (known == m_known.end() || hint == 0)
        return; // a property no read looks at (user time, icons, the window manager's own)
    // A window sent to another desktop, or a state or frame the window manager changed, may move
    // or hide its frame without an event of the client's own.
    markStale(window, *known, hint | PlaceHint);
    m_refreshQueued = true;
}

void X11DesktopConnection::notePlaceChange(quint32 window)
{
    if (const auto known = m_known.find(window); known != m_known.end())
        markStale(window, *known, PlaceHint);
    else
        m_rootStale |= ClientListValue | StackingValue; // the lists may name a window not read yet
    m_refreshQueued = true;
}

bool X11DesktopConnection::foretellsLists(quint8 type, quint32 window) const
{
    if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY)
        return m_snapshot.mappingOrder.contains(window); // the window manager unlists it
    if (type != XCB_PROPERTY_NOTIFY && type != XCB_CONFIGURE_NOTIFY && type != XCB_MAP_NOTIFY)
        return false;
    // The stacking and the client list differ only while the window manager takes a window in
    // or gives one up: it lists the window in both once it has mapped it.
    return m_known.contains(window) && !m_stacking.isEmpty() && m_stacking.size() != m_snapshot.mappingOrder.size()
        && !m_snapshot.mappingOrder.contains(window);
}

void X11DesktopConnection::handleEvent(const xcb_generic_event_t& event)
{
    const bool wasQueued = m_refreshQueued;
    const bool wasAwaiting = m_awaitingLists;
    const quint8 type = event.response_type & 0x7f;
    // The structure events followed here name their window where an unmap does.
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    const quint32 window = type == XCB_PROPERTY_NOTIFY ? notify.window : reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
    const bool listCame = type == XCB_PROPERTY_NOTIFY && window == m_root && notify.atom == m_names.clientList;
    // Unless the list came first.
    const bool foretold = !listCame && !(m_rootStale & ClientListValue) && foretellsLists(type, window);
    if (listCame)
        m_awaitingLists = false;
    if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        if (const auto client = m_clientOfFrame.constFind(window); client != m_clientOfFrame.constEnd()) {
            const quint32 framed = *client;
            if (type == XCB_DESTROY_NOTIFY) {
                m_clientOfFrame.erase(client);
                m_frameOfClient.remove(framed);
            }
            notePlaceChange(framed);
            if (!wasQueued)
                QTimer::singleShot(0, this, &X11DesktopConnection::refreshNamed);
            return;
        }
    }
    switch (type) {
    case XCB_PROPERTY_NOTIFY:
        noteChange(notify.window, notify.atom);
        break;
    case XCB_CONFIGURE_NOTIFY:
        notePlaceChange(reinterpret_cast<const xcb_configure_notify_event_t&>(event).window);
        break;
    case XCB_DESTROY_NOTIFY:
        notePlaceChange(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        break;
    case XCB_UNMAP_NOTIFY:
        notePlaceChange(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window);
        break;
    case XCB_MAP_NOTIFY:
        notePlaceChange(reinterpret_cast<const xcb_map_notify_event_t&>(event).window);
        break;
    case XCB_REPARENT_NOTIFY:
        // Into another frame: a window manager came, went or was replaced.
        notePlaceChange(reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window);
        break;
    default:
        break;
    }
    m_awaitingLists |= foretold && m_refreshQueued;
    // One read for a burst of events; a read waiting for the lists goes as they come.
    if (m_refreshQueued && !wasQueued) {
        QTimer::singleShot(0, this, &X11DesktopConnection::refreshNamed);
    } else if (wasAwaiting && !m_awaitingLists && m_listsWait->isActive()) {
        m_listsWait->stop();
        QTimer::singleShot(0, this, &X11DesktopConnection::refreshNamed);
    }
}

QString X11DesktopConnection::executableOf(qint32 pid)
{
    // Many windows share a process, and a process keeps its program while it owns windows.
    auto found = m_executables.constFind(pid);
    if (found == m_executables.constEnd())
        found = m_executables.insert(pid, x11ProcessExecutable(pid));
    return *found;
}

void X11DesktopConnection::holdProcess(qint32 pid)
{
    ++m_processWindows[pid];
}

void X11DesktopConnection::releaseProcess(qint32 pid)
{
    const auto found = m_processWindows.find(pid);
    if (found == m_processWindows.end() || --*found > 0)
        return;
    m_processWindows.erase(found);
    m_executables.remove(pid);
}

X11DesktopChange X11DesktopConnection::update()
{
    const Atoms& a = m_names;
    X11DesktopSnapshot& snapshot = m_snapshot;
    X11DesktopChange change;
    change.previousActiveWindow = snapshot.activeWindow;
    change.previousNumberOfDesktops = snapshot.numberOfDesktops;
    change.previousCurrentDesktop = snapshot.currentDesktop;

    const quint8 root = std::exchange(m_rootStale, 0);
    int asked = 0;
    auto rootWords = [&](quint8 value, quint32 property, quint32 type) {
        if (!(root & value))
            return xcb_get_property_cookie_t{0};
        ++asked;
        return xcb_get_property(m_connection, 0, m_root, property, type, 0, x11MaximumPropertyWords);
    };
    const auto clientsCookie = rootWords(ClientListValue, a.clientList, XCB_ATOM_WINDOW);
    const auto stackingCookie = rootWords(StackingValue, a.stacking, XCB_ATOM_WINDOW);
    const auto activeCookie = rootWords(ActiveValue, a.active, XCB_ATOM_WINDOW);
    const auto countCookie = rootWords(DesktopCountValue, a.numberOfDesktops, XCB_ATOM_CARDINAL);
    const auto currentCookie = rootWords(CurrentDesktopValue, a.currentDesktop, XCB_ATOM_CARDINAL);

    // Every request of a stage is sent before any reply is waited for: a round trip a stage.
    struct Pending {
        quint32 id;
        quint16 hints;
        xcb_get_property_cookie_t pid{}, netName{}, name{}, wmClass{}, desktop{}, state{}, type{}, transient{}, extents{}, gtkId{},
            kdeFile{};
        xcb_get_geometry_cookie_t geometry{};
        xcb_translate_coordinates_cookie_t origin{};
        xcb_get_window_attributes_cookie_t attributes{};
        xcb_query_tree_cookie_t tree{};
    };
    auto ask = [&](quint32 id, quint16 hints) {
        auto property = [&](quint16 hint, quint32 name, quint32 type) {
            if (!(hints & hint))
                return xcb_get_property_cookie_t{0};
            ++asked;
            return xcb_get_property(m_connection, 0, id, name, type, 0, x11MaximumPropertyWords);
        };
        Pending p{id, hints};
        p.pid = property(PidHint, a.pid, XCB_ATOM_CARDINAL);
        p.netName = property(TitleHint, a.name, a.utf8);
        p.name = property(TitleHint, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        p.wmClass = property(ClassHint, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        p.desktop = property(DesktopHint, a.desktop, XCB_ATOM_CARDINAL);
        p.state = property(StateHint, a.state, XCB_ATOM_ATOM);
        p.type = property(TypeHint, a.type, XCB_ATOM_ATOM);
        p.transient = property(TypeHint, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        p.extents = property(ExtentsHint, a.extents, XCB_ATOM_CARDINAL);
        p.gtkId = property(FileHint, a.gtkId, a.utf8);
        p.kdeFile = property(FileHint, a.kdeFile, XCB_GET_PROPERTY_TYPE_ANY);
        if (hints & PlaceHint) {
            p.geometry = xcb_get_geometry(m_connection, id);
            p.origin = xcb_translate_coordinates(m_connection, id, m_root, 0, 0);
            p.attributes = xcb_get_window_attributes(m_connection, id);
            p.tree = xcb_query_tree(m_connection, id);
            asked += 4;
        }
        return p;
    };
    // The windows already known: the hints, frames and map states an event named.
    QList<Pending> pending;
    pending.reserve(m_stale.size());
    for (const quint32 id : std::as_const(m_stale))
        if (const auto known = m_known.constFind(id); known != m_known.constEnd() && known->stale)
            pending.append(ask(id, known->stale));
    m_stale.clear();
    awaitAnswers(asked);

    if (root & ClientListValue) {
        QList<quint32> mappingOrder = x11Words(x11TakeProperty(m_connection, clientsCookie).get(), maximumWindows);
        change.mappingOrderChanged = mappingOrder != snapshot.mappingOrder;
        if (change.mappingOrderChanged)
            snapshot.mappingOrder = std::move(mappingOrder);
    }
    if (root & StackingValue)
        m_stacking = x11Words(x11TakeProperty(m_connection, stackingCookie).get(), maximumWindows);
    const auto rootValue = [&](xcb_get_property_cookie_t cookie) { return x11TakeProperty(m_connection, cookie); };
    if (root & ActiveValue)
        snapshot.activeWindow = x11Word(rootValue(activeCookie).get()).value_or(0);
    if (root & DesktopCountValue)
        snapshot.numberOfDesktops = x11_properties::numberOfDesktops(x11PropertyValue(rootValue(countCookie).get())).value_or(1);
    if (root & CurrentDesktopValue)
        snapshot.currentDesktop = x11_properties::currentDesktop(x11PropertyValue(rootValue(currentCookie).get())).value_or(0);

    // The windows bottom to top; those no longer listed are forgotten.
    bool listChanged = false;
    if (root & (ClientListValue | StackingValue)) {
        const QList<quint32>& order = m_stacking.isEmpty() ? snapshot.mappingOrder : m_stacking;
        listChanged = order != m_order;
        if (listChanged) {
            const QList<quint32> previous = std::exchange(m_order, order);
            // A window no longer listed stood between the lists' common start and end, and so does
            // one listed anew.
            const X11OrderEdit edit = x11OrderEdit(previous.size(), m_order.size(),
                                                   [&](qsizetype i, qsizetype j) { return previous.at(i) == m_order.at(j); });
            if (m_known.isEmpty() || edit.before + edit.after > x11SmallEdit) {
                const QSet<quint32> listed(m_order.cbegin(), m_order.cend());
                for (auto it = m_known.begin(); it != m_known.end();) {
                    if (listed.contains(it.key())) {
                        ++it;
                        continue;
                    }
                    forget(it.key());
                    it = m_known.erase(it);
                }
                m_unread.clear();
                for (const quint32 id : std::as_const(m_order))
                    if (!m_known.contains(id))
                        m_unread.insert(id);
            } else {
                for (qsizetype i = edit.prefix; i < edit.prefix + edit.before; ++i) {
                    const quint32 id = previous.at(i);
                    if (!m_order.contains(id)) {
                        if (m_known.remove(id))
                            forget(id);
                        m_unread.remove(id);
                    }
                }
                for (qsizetype j = edit.prefix; j < edit.prefix + edit.after; ++j)
                    if (!m_known.contains(m_order.at(j)))
                        m_unread.insert(m_order.at(j));
            }
        }
    }

    if (std::exchange(m_forgotten, false))
        xcb_flush(m_connection);

    // New windows: their changes are asked for before their hints are read, so none slips between.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    asked = 0;
    for (const quint32 id : std::as_const(m_unread)) {
        xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &mask);
        pending.append(ask(id, AllHints));
        m_known.insert(id, KnownWindow{});
    }
    m_unread.clear();
    awaitAnswers(asked);

    QHash<quint32, X11ClientWindow> read;
    read.reserve(pending.size());
    QSet<quint32> gone;
    QList<quint32> askPidOf;
    for (const Pending& p : std::as_const(pending)) {
        const auto found = m_known.find(p.id);
        if (found == m_known.end()) {
            // No longer listed: its replies are dropped. XCB keeps a reply nobody takes for the
            // connection's life, on a list that every later reply is looked up in.
            for (const unsigned int sequence : {p.pid.sequence, p.netName.sequence, p.name.sequence, p.wmClass.sequence,
                                                p.desktop.sequence, p.state.sequence, p.type.sequence, p.transient.sequence,
                                                p.extents.sequence, p.gtkId.sequence, p.kdeFile.sequence, p.geometry.sequence,
                                                p.origin.sequence, p.attributes.sequence})
                if (sequence != 0)
                    xcb_discard_reply(m_connection, sequence);
            continue;
        }
        KnownWindow& known = *found;
        X11ClientWindow& window = known.window;
        window.id = p.id;
        auto take = [&](xcb_get_property_cookie_t cookie) { return x11TakeProperty(m_connection, cookie); };
        namespace decode = x11_properties;
        if (p.hints & PidHint)
            window.pid = decode::processId(x11PropertyValue(take(p.pid).get())).value_or(0);
        if (p.hints & TitleHint) {
            const auto netName = take(p.netName);
            const auto name = take(p.name);
            window.title = decode::windowTitle(x11PropertyValue(netName.get()), x11PropertyValue(name.get()),
                                               {a.utf8, a.compoundText});
        }
        if (p.hints & ClassHint) {
            const X11WindowClassNames names = decode::windowClass(x11PropertyValue(take(p.wmClass).get())).value_or(X11WindowClassNames{});
            window.instanceName = names.instanceName;
            window.className = names.className;
        }
        if (p.hints & DesktopHint) {
            const std::optional<qint64> desktop = decode::desktop(x11PropertyValue(take(p.desktop).get()));
            known.desktop = desktop.value_or(-1);
            known.desktopNamed = desktop.has_value();
        }
        if (p.hints & StateHint) {
            window.minimized = window.fullScreen = window.above = window.below = window.skipTaskbar = known.sticky = false;
            window.maximizedVertically = window.maximizedHorizontally = false;
            for (const quint32 state : x11Words(take(p.state).get())) {
                window.minimized |= state == a.hidden;
                window.fullScreen |= state == a.fullScreen;
                window.above |= state == a.above;
                window.below |= state == a.below;
                window.skipTaskbar |= state == a.skipTaskbar;
                known.sticky |= state == a.sticky;
                window.maximizedVertically |= state == a.maximizedVertically;
                window.maximizedHorizontally |= state == a.maximizedHorizontally;
            }
        }
        window.desktop = known.sticky ? -1 : known.desktop;
        window.onEveryDesktop = known.sticky || (known.desktopNamed && known.desktop == -1);
        if (p.hints & TypeHint) {
            const QList<quint32> windowTypes = x11Words(take(p.type).get(), 1);
            window.type = windowTypes.isEmpty() ? X11WindowType::Normal : a.types.value(windowTypes.first(), X11WindowType::Other);
            const bool transient = decode::transientFor(x11PropertyValue(take(p.transient).get())).has_value();
            window.untypedTransient = windowTypes.isEmpty() && transient;
        }
        if (p.hints & ExtentsHint)
            known.extents = decode::frameExtents(x11PropertyValue(take(p.extents).get()));
        if (p.hints & FileHint) {
            const auto gtkId = take(p.gtkId);
            const auto kdeFile = take(p.kdeFile);
            const QString hint = decode::identifier(x11PropertyValue(gtkId.get())).value_or(QString());
            window.desktopFileHint = hint.isEmpty() ? decode::identifier(x11PropertyValue(kdeFile.get())).value_or(QString()) : hint;
        }
        std::optional<quint32> parent; // the window's parent as read with its place
        if (p.hints & PlaceHint) {
            X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, p.geometry, nullptr), &std::free);
            X11Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(m_connection, p.origin, nullptr),
                                                                &std::free);
            X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, p.attributes, nullptr), &std::free);
            X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, p.tree, nullptr), &std::free);
            if (tree)
                parent = tree->parent;
            if (!geometry || !origin) {
                // The window went while it was read: asked for anew at the next read while listed.
                m_known.erase(found);
                m_unread.insert(p.id);
                gone.insert(p.id);
                continue;
            }
            known.client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        window.frame = known.client;
        window.frameExtents = known.extents ? QMargins(known.extents->left, known.extents->top, known.extents->right, known.extents->bottom)
                                            : QMargins();
        if (known.extents)
            window.frame = window.frame.adjusted(-known.extents->left, -known.extents->top, known.extents->right,
                                                 known.extents->bottom);
        if ((p.hints & PidHint) && window.pid <= 0)
            askPidOf.append(p.id);
        known.stale = 0;
        if (parent)
            watchFrame(p.id, *parent);
        read.insert(p.id, window);
    }
    if (m_owners->serverKnowsClientPids() && !askPidOf.isEmpty())
        askServerForMissingPids(askPidOf, read);

    // A window read anew that the snapshot lacks, or one of it that went, makes its windows anew;
    // otherwise the records read replace their own in place.
    bool placed = listChanged;
    for (const quint32 id : std::as_const(gone))
        placed |= snapshot.positions.contains(id);
    for (auto it = read.cbegin(); !placed && it != read.cend(); ++it)
        placed = !snapshot.positions.contains(it.key());
    if (placed) {
        placeWindows(read, gone, change);
        return change;
    }
    const bool repeated = snapshot.positions.size() != snapshot.windows.size();
    for (auto it = read.begin(); it != read.end(); ++it) {
        X11ClientWindow& window = *it;
        window.executable = executableOf(window.pid);
        X11ClientWindow& current = snapshot.windows[snapshot.positions.value(it.key())];
        if (window == current)
            continue;
        if (window.pid != current.pid) {
            holdProcess(window.pid);
            releaseProcess(current.pid);
        }
        change.before.insert(it.key(), current);
        if (repeated) {
            for (X11ClientWindow& listed : snapshot.windows)
                if (listed.id == it.key())
                    listed = window;
        } else {
            current = std::move(window);
        }
    }
    return change;
}

void X11DesktopConnection::awaitAnswers(int requests) const
{
    if (!m_barrier || requests < barrierRequests)
        return;
    const std::lock_guard lock(m_barrierLock);
    // The answers stay in the socket until all came, then one read takes them: the shared
    // connection's reader does not take them a write at a time as they come.
    m_shared->holdReader();
    m_barrier->wait(m_connection);
    m_shared->releaseReader();
}

void X11DesktopConnection::askServerForMissingPids(const QList<quint32>& ids, QHash<quint32, X11ClientWindow>& windows)
{
    // The server knows the process of a local client; asked for all such windows at once.
    const QList<qint32> owners = m_owners->owners(ids, QList<qint32>(ids.size(), 0), [this](int requests) { awaitAnswers(requests); });
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (owners.at(i) <= 0)
            continue;
        windows[ids.at(i)].pid = owners.at(i);
        if (const auto known = m_known.find(ids.at(i)); known != m_known.end())
            known->window.pid = owners.at(i); // a window's client keeps its process
    }
}

bool X11DesktopConnection::sendRootMessage(quint32 window, const char* type, const std::array<quint32, 5>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    if (message.type == XCB_ATOM_NONE)
        return false;
    std::memcpy(message.data.data32, data.data(), sizeof(message.data.data32));
    const auto cookie = xcb_send_event_checked(m_connection, 0, m_root,
                                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                               reinterpret_cast<const char*>(&message));
    xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
    std::free(error);
    return error == nullptr;
}

bool X11DesktopConnection::mapWindow(quint32 window)
{
    xcb_generic_error_t* error = xcb_request_check(m_connection, xcb_map_window_checked(m_connection, window));
    std::free(error);
    return error == nullptr;
}

} // namespace quaymark::platform
