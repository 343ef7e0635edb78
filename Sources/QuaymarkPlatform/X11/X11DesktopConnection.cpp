#include "X11/X11DesktopConnection.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11Screen.hpp"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quaymark::platform {

namespace {

QString x11ProcessExecutable(qint32 pid)
{
    if (pid <= 0)
        return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

} // namespace

const X11ClientWindow* X11DesktopSnapshot::window(quint32 id) const
{
    for (const X11ClientWindow& candidate : windows)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

std::shared_ptr<X11DesktopConnection> X11DesktopConnection::connect(const QByteArray& displayName)
{
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    return std::shared_ptr<X11DesktopConnection>(new X11DesktopConnection(screen.connection, screen.root));
}

X11DesktopConnection::X11DesktopConnection(xcb_connection_t* connection, quint32 root)
    : m_connection(connection), m_root(root)
{
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    // Windows that do not name their process (_NET_WM_PID) are asked of the server (X-Resource 1.2).
    if (const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id); res && res->present) {
        X11Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(m_connection, xcb_res_query_version(m_connection, 1, 2), nullptr), &std::free);
        m_serverKnowsClientPids = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &X11DesktopConnection::readEvents);
    m_snapshot = read();
    watch(QSet<quint32>(m_snapshot.mappingOrder.cbegin(), m_snapshot.mappingOrder.cend()));
    takeEvents(true);
    // Any round trip on this connection (an atom, an icon, the window manager check) can read
    // events into the queue behind the socket's back: the queue is looked at before the loop sleeps
    // and on every pass of a loop that does not sleep (a nested processEvents never blocks).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { takeEvents(true); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { takeEvents(true); });
    }
}

X11DesktopConnection::~X11DesktopConnection()
{
    delete m_notifier;
    xcb_disconnect(m_connection);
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

void X11DesktopConnection::refresh()
{
    m_refreshQueued = false;
    X11DesktopSnapshot current = read();
    watch(QSet<quint32>(current.mappingOrder.cbegin(), current.mappingOrder.cend()));
    takeEvents(true);
    if (current == m_snapshot)
        return;
    X11DesktopSnapshot previous = std::exchange(m_snapshot, std::move(current));
    Q_EMIT snapshotChanged(previous, m_snapshot);
}

void X11DesktopConnection::watch(const QSet<quint32>& windows)
{
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (const quint32 window : windows)
        if (!m_watched.contains(window))
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    m_watched = windows;
    xcb_flush(m_connection);
}

void X11DesktopConnection::readEvents()
{
    takeEvents(false);
}

void X11DesktopConnection::takeEvents(bool queuedOnly)
{
    // A reply waited for reads the events that came before it into the queue, where the socket no
    // longer shows them: every round trip ends with a look at the queue.
    bool changed = false;
    while (xcb_generic_event_t* event = queuedOnly ? xcb_poll_for_queued_event(m_connection) : xcb_poll_for_event(m_connection)) {
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_MAP_NOTIFY:
            changed = true;
            break;
        default:
            break;
        }
        std::free(event);
    }
    // One read for a burst of events.
    if (changed && !m_refreshQueued) {
        m_refreshQueued = true;
        QTimer::singleShot(0, this, &X11DesktopConnection::refresh);
    }
}

X11DesktopSnapshot X11DesktopConnection::read()
{
    X11DesktopSnapshot snapshot;
    const quint32 clientList = atom("_NET_CLIENT_LIST");
    const quint32 stacking = atom("_NET_CLIENT_LIST_STACKING");
    const quint32 active = atom("_NET_ACTIVE_WINDOW");
    const quint32 numberOfDesktops = atom("_NET_NUMBER_OF_DESKTOPS");
    const quint32 currentDesktop = atom("_NET_CURRENT_DESKTOP");
    const quint32 pidAtom = atom("_NET_WM_PID");
    const quint32 nameAtom = atom("_NET_WM_NAME");
    const quint32 utf8 = atom("UTF8_STRING");
    const quint32 desktopAtom = atom("_NET_WM_DESKTOP");
    const quint32 stateAtom = atom("_NET_WM_STATE");
    const quint32 typeAtom = atom("_NET_WM_WINDOW_TYPE");
    const quint32 extentsAtom = atom("_NET_FRAME_EXTENTS");
    const quint32 gtkIdAtom = atom("_GTK_APPLICATION_ID");
    const quint32 kdeFileAtom = atom("_KDE_NET_WM_DESKTOP_FILE");

    auto rootWords = [&](quint32 property, quint32 type) {
        return xcb_get_property(m_connection, 0, m_root, property, type, 0, x11MaximumPropertyWords);
    };
    const auto clientsCookie = rootWords(clientList, XCB_ATOM_WINDOW);
    const auto stackingCookie = rootWords(stacking, XCB_ATOM_WINDOW);
    const auto activeCookie = rootWords(active, XCB_ATOM_WINDOW);
    const auto countCookie = rootWords(numberOfDesktops, XCB_ATOM_CARDINAL);
    const auto currentCookie = rootWords(currentDesktop, XCB_ATOM_CARDINAL);
    snapshot.mappingOrder = x11Words(x11TakeProperty(m_connection, clientsCookie).get()).mid(0, maximumWindows);
    QList<quint32> order = x11Words(x11TakeProperty(m_connection, stackingCookie).get());
    if (order.isEmpty())
        order = snapshot.mappingOrder;
    order = order.mid(0, maximumWindows);
    snapshot.activeWindow = x11Word(x11TakeProperty(m_connection, activeCookie).get()).value_or(0);
    snapshot.numberOfDesktops = int(qMax<quint32>(1, x11Word(x11TakeProperty(m_connection, countCookie).get()).value_or(1)));
    snapshot.currentDesktop = int(x11Word(x11TakeProperty(m_connection, currentCookie).get()).value_or(0));

    struct Pending {
        quint32 id;
        xcb_get_property_cookie_t pid, netName, name, wmClass, desktop, state, type, extents, gtkId, kdeFile;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_window_attributes_cookie_t attributes;
    };
    QList<Pending> pending;
    pending.reserve(order.size());
    for (const quint32 id : order) {
        auto property = [&](quint32 name, quint32 type) {
            return xcb_get_property(m_connection, 0, id, name, type, 0, x11MaximumPropertyWords);
        };
        pending.append({id, property(pidAtom, XCB_ATOM_CARDINAL), property(nameAtom, utf8),
                        property(XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY), property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                        property(desktopAtom, XCB_ATOM_CARDINAL), property(stateAtom, XCB_ATOM_ATOM),
                        property(typeAtom, XCB_ATOM_ATOM), property(extentsAtom, XCB_ATOM_CARDINAL),
                        property(gtkIdAtom, utf8), property(kdeFileAtom, XCB_GET_PROPERTY_TYPE_ANY),
                        xcb_get_geometry(m_connection, id), xcb_translate_coordinates(m_connection, id, m_root, 0, 0),
                        xcb_get_window_attributes(m_connection, id)});
    }
    const quint32 hidden = atom("_NET_WM_STATE_HIDDEN");
    const quint32 fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    const quint32 above = atom("_NET_WM_STATE_ABOVE");
    const quint32 below = atom("_NET_WM_STATE_BELOW");
    const quint32 sticky = atom("_NET_WM_STATE_STICKY");
    const quint32 skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    const QHash<quint32, X11WindowType> types{
        {atom("_NET_WM_WINDOW_TYPE_NORMAL"), X11WindowType::Normal},
        {atom("_NET_WM_WINDOW_TYPE_DIALOG"), X11WindowType::Dialog},
        {atom("_NET_WM_WINDOW_TYPE_UTILITY"), X11WindowType::Utility},
        {atom("_NET_WM_WINDOW_TYPE_DOCK"), X11WindowType::Dock},
        {atom("_NET_WM_WINDOW_TYPE_DESKTOP"), X11WindowType::Desktop},
    };
    QHash<qint32, QString> executables;
    for (const Pending& p : pending) {
        X11ClientWindow window;
        window.id = p.id;
        window.pid = qint32(x11Word(x11TakeProperty(m_connection, p.pid).get()).value_or(0));

        const QByteArray netName = x11Bytes(x11TakeProperty(m_connection, p.netName).get());
        const QByteArray name = x11Bytes(x11TakeProperty(m_connection, p.name).get());
        window.title = netName.isEmpty() ? QString::fromLatin1(name) : QString::fromUtf8(netName);
        const QList<QByteArray> wmClass = x11Bytes(x11TakeProperty(m_connection, p.wmClass).get()).split('\0');
        window.instanceName = QString::fromLocal8Bit(wmClass.value(0));
        window.className = QString::fromLocal8Bit(wmClass.value(1));
        const auto desktop = x11Word(x11TakeProperty(m_connection, p.desktop).get());
        window.desktop = desktop ? (*desktop == 0xFFFFFFFFu ? -1 : qint64(*desktop)) : -1;
        for (const quint32 state : x11Words(x11TakeProperty(m_connection, p.state).get())) {
            window.minimized |= state == hidden;
            window.fullScreen |= state == fullScreen;
            window.above |= state == above;
            window.below |= state == below;
            window.skipTaskbar |= state == skipTaskbar;
            if (state == sticky)
                window.desktop = -1;
        }
        const QList<quint32> windowTypes = x11Words(x11TakeProperty(m_connection, p.type).get());
        window.type = windowTypes.isEmpty() ? X11WindowType::Normal : types.value(windowTypes.first(), X11WindowType::Other);
        const QList<quint32> extents = x11Words(x11TakeProperty(m_connection, p.extents).get());
        const QByteArray gtkId = x11Bytes(x11TakeProperty(m_connection, p.gtkId).get());
        const QByteArray kdeFile = x11Bytes(x11TakeProperty(m_connection, p.kdeFile).get());
        window.desktopFileHint = QString::fromUtf8(gtkId.isEmpty() ? kdeFile : gtkId);
        X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, p.geometry, nullptr), &std::free);
        X11Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(m_connection, p.origin, nullptr),
                                                            &std::free);
        X11Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, p.attributes, nullptr), &std::free);
        if (!geometry || !origin)
            continue; // the window went while it was read
        window.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (extents.size() == 4)
            window.frame = window.frame.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        snapshot.windows.append(std::move(window));
    }
    if (m_serverKnowsClientPids)
        askServerForMissingPids(snapshot.windows);
    for (X11ClientWindow& window : snapshot.windows) {
        // Many windows share a process: its executable is looked up once a read.
        auto executable = executables.constFind(window.pid);
        if (executable == executables.constEnd())
            executable = executables.insert(window.pid, x11ProcessExecutable(window.pid));
        window.executable = *executable;
    }
    return snapshot;
}

void X11DesktopConnection::askServerForMissingPids(QList<X11ClientWindow>& windows)
{
    // The server knows the process of a local client; asked for all such windows at once.
    QList<std::pair<qsizetype, xcb_res_query_client_ids_cookie_t>> queries;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].pid > 0)
            continue;
        const xcb_res_client_id_spec_t spec{windows[i].id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        queries.append({i, xcb_res_query_client_ids(m_connection, 1, &spec)});
    }
    for (const auto& [index, cookie] : queries) {
        X11Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(m_connection, cookie, nullptr), &std::free);
        if (!ids)
            continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4) {
                windows[index].pid = qint32(*xcb_res_client_id_value_value(it.data));
                break;
            }
        }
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
    takeEvents(true);
    std::free(error);
    return error == nullptr;
}

bool X11DesktopConnection::mapWindow(quint32 window)
{
    xcb_generic_error_t* error = xcb_request_check(m_connection, xcb_map_window_checked(m_connection, window));
    takeEvents(true);
    std::free(error);
    return error == nullptr;
}

bool X11DesktopConnection::configureWindow(quint32 window, const QRect& frame)
{
    const quint32 values[] = {quint32(frame.x()), quint32(frame.y()), quint32(frame.width()), quint32(frame.height())};
    const auto cookie = xcb_configure_window_checked(
        m_connection, window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
    takeEvents(true);
    std::free(error);
    return error == nullptr;
}

} // namespace quaymark::platform
