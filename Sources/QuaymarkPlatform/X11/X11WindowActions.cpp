#include "X11/X11WindowActions.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"
#include "X11/X11WindowOwners.hpp"

#include <QThread>

#include <xcb/xcb.h>

#include <cstring>
#include <thread>

namespace quaymark::platform {

namespace {

// EWMH source indication: a pager acts for the user.
constexpr quint32 kX11ActionsPagerSource = 2;
// ICCCM WM_CHANGE_STATE's iconic state.
constexpr quint32 kX11ActionsIconicState = 3;
constexpr quint32 kX11StateRemove = 0;
constexpr quint32 kX11StateAdd = 1;
// _NET_WM_DESKTOP of a window on every desktop.
constexpr quint32 kX11AllDesktops = 0xFFFFFFFFu;
// _NET_MOVERESIZE_WINDOW's north-west gravity: the position is the frame's outer corner.
constexpr quint32 kX11MoveResizeGravity = 1;

} // namespace

std::shared_ptr<X11WindowActions> X11WindowActions::connect(const QByteArray& displayName)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    return std::shared_ptr<X11WindowActions>(new X11WindowActions(std::move(shared)));
}

X11WindowActions::X11WindowActions(std::shared_ptr<X11SharedConnection> connection)
    : m_shared(std::move(connection)),
      m_connection(m_shared->raw()),
      m_root(m_shared->root()),
      m_owners(std::make_unique<X11WindowOwners>(m_connection))
{
}

void X11WindowActions::awaitAnswers(int requests) const
{
    // The desktop's requests go on the same connection.
    if (const std::shared_ptr<X11DesktopConnection> desktop = m_desktop.lock(); desktop && desktop->shared() == m_shared)
        desktop->awaitAnswers(requests);
}

X11WindowActions::~X11WindowActions() = default;

quint32 X11WindowActions::atom(const char* name) const
{
    const QByteArray key(name);
    {
        const std::lock_guard lock(m_atomsLock);
        if (const auto found = m_atoms.constFind(key); found != m_atoms.constEnd())
            return *found;
    }
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(key.size()), name), nullptr), &std::free);
    const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE) {
        const std::lock_guard lock(m_atomsLock);
        m_atoms.insert(key, value);
    }
    return value;
}

QList<quint32> X11WindowActions::stackingOrder() const
{
    const X11RoundTrips trips(*m_shared);
    return x11Words(x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, atom("_NET_CLIENT_LIST_STACKING"),
                                                                   XCB_ATOM_WINDOW, 0, maximumWindows))
                        .get(),
                    maximumWindows);
}

QList<quint32> X11WindowActions::windowsOf(qint32 pid) const
{
    const X11RoundTrips trips(*m_shared);
    QList<quint32> result;
    if (pid <= 0)
        return result;
    const quint32 pidAtom = atom("_NET_WM_PID");
    QList<quint32> clients = x11Words(x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root,
                                                                                    atom("_NET_CLIENT_LIST_STACKING"),
                                                                                    XCB_ATOM_WINDOW, 0, maximumWindows))
                                          .get());
    if (clients.isEmpty())
        clients = x11Words(x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, atom("_NET_CLIENT_LIST"),
                                                                          XCB_ATOM_WINDOW, 0, maximumWindows))
                               .get());
    clients = clients.mid(0, maximumWindows);
    const QList<qint32> owners = m_owners->readOwners(clients, pidAtom, [this](int requests) { awaitAnswers(requests); });
    for (qsizetype i = 0; i < clients.size(); ++i)
        if (owners.at(i) == pid)
            result.append(clients[i]);
    return result;
}

quint32 X11WindowActions::activeWindow() const
{
    const X11RoundTrips trips(*m_shared);
    return x11Word(x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root, atom("_NET_ACTIVE_WINDOW"),
                                                                  XCB_ATOM_WINDOW, 0, 1))
                       .get())
        .value_or(0);
}

void X11WindowActions::followDesktop(const std::shared_ptr<X11DesktopConnection>& desktop)
{
    m_desktop = desktop;
}

std::shared_ptr<const ManagedWindowsMoment> X11WindowActions::moment() const
{
    const std::shared_ptr<X11DesktopConnection> desktop = m_desktop.lock();
    if (!desktop || QThread::currentThread() != desktop->thread())
        return nullptr;
    const X11DesktopSnapshot& snapshot = desktop->snapshot();
    auto moment = std::make_shared<ManagedWindowsMoment>();
    moment->activeWindow = snapshot.activeWindow;
    moment->windows.reserve(snapshot.windows.size());
    for (const X11ClientWindow& window : snapshot.windows) {
        X11WindowFacts facts;
        facts.id = window.id;
        facts.pid = window.pid;
        facts.title = window.title;
        facts.frame = window.frame;
        facts.frameExtents = window.frameExtents;
        facts.minimized = window.minimized;
        facts.fullScreen = window.fullScreen;
        facts.maximized = window.maximizedVertically && window.maximizedHorizontally;
        facts.partlyMaximized = window.maximizedVertically || window.maximizedHorizontally;
        facts.isStandard = window.type == X11WindowType::Normal && !window.untypedTransient;
        facts.onEveryDesktop = window.onEveryDesktop;
        moment->windows.append(std::move(facts));
    }
    return moment;
}

std::optional<X11WindowFacts> X11WindowActions::facts(quint32 window) const
{
    return factsOf({window}).value(0);
}

QList<std::optional<X11WindowFacts>> X11WindowActions::factsOf(const QList<quint32>& windows) const
{
    const X11RoundTrips trips(*m_shared);
    struct Asked {
        xcb_get_property_cookie_t pid, netName, name, extents, state, desktop, type, transient;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    const quint32 pidAtom = atom("_NET_WM_PID");
    const quint32 netNameAtom = atom("_NET_WM_NAME");
    const quint32 utf8 = atom("UTF8_STRING");
    const quint32 extentsAtom = atom("_NET_FRAME_EXTENTS");
    const quint32 stateAtom = atom("_NET_WM_STATE");
    const quint32 desktopAtom = atom("_NET_WM_DESKTOP");
    const quint32 typeAtom = atom("_NET_WM_WINDOW_TYPE");
    const X11TextTypes titleTypes{utf8, atom("COMPOUND_TEXT")};
    const quint32 hidden = atom("_NET_WM_STATE_HIDDEN");
    const quint32 fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    const quint32 vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const quint32 horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    const quint32 sticky = atom("_NET_WM_STATE_STICKY");
    const quint32 normalType = atom("_NET_WM_WINDOW_TYPE_NORMAL");

    const QList<quint32> asked = windows.mid(0, maximumWindows);
    QList<Asked> cookies;
    cookies.reserve(asked.size());
    for (const quint32 window : asked) {
        auto property = [&](quint32 name, quint32 type) {
            return xcb_get_property(m_connection, 0, window, name, type, 0, x11MaximumPropertyWords);
        };
        cookies.append(Asked{property(pidAtom, XCB_ATOM_CARDINAL), property(netNameAtom, utf8),
                             property(XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY), property(extentsAtom, XCB_ATOM_CARDINAL),
                             property(stateAtom, XCB_ATOM_ATOM), property(desktopAtom, XCB_ATOM_CARDINAL),
                             property(typeAtom, XCB_ATOM_ATOM), property(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW),
                             xcb_get_geometry(m_connection, window), xcb_translate_coordinates(m_connection, window, m_root, 0, 0)});
    }

    awaitAnswers(int(asked.size()) * 10);
    QList<std::optional<X11WindowFacts>> result;
    result.reserve(windows.size());
    QList<qint32> namedPids;
    namedPids.reserve(asked.size());
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const Asked& c = cookies.at(i);
        X11WindowFacts facts;
        facts.id = asked.at(i);
        namedPids.append(x11_properties::processId(x11PropertyValue(x11TakeProperty(m_connection, c.pid).get())).value_or(0));
        const auto netName = x11TakeProperty(m_connection, c.netName);
        const auto name = x11TakeProperty(m_connection, c.name);
        facts.title = x11_properties::windowTitle(x11PropertyValue(netName.get()), x11PropertyValue(name.get()), titleTypes);
        if (const auto extents = x11_properties::frameExtents(x11PropertyValue(x11TakeProperty(m_connection, c.extents).get())))
            facts.frameExtents = QMargins(extents->left, extents->top, extents->right, extents->bottom);
        const auto state = x11TakeProperty(m_connection, c.state);
        facts.onEveryDesktop = x11_properties::desktop(x11PropertyValue(x11TakeProperty(m_connection, c.desktop).get())) == -1;
        bool maximizedVertically = false;
        bool maximizedHorizontally = false;
        for (const quint32 value : x11Words(state.get())) {
            facts.minimized |= value == hidden;
            facts.fullScreen |= value == fullScreen;
            facts.onEveryDesktop |= value == sticky;
            maximizedVertically |= value == vertical;
            maximizedHorizontally |= value == horizontal;
        }
        facts.maximized = maximizedVertically && maximizedHorizontally;
        facts.partlyMaximized = maximizedVertically || maximizedHorizontally;
        const QList<quint32> types = x11Words(x11TakeProperty(m_connection, c.type).get(), 1);
        const bool transient =
            x11_properties::transientFor(x11PropertyValue(x11TakeProperty(m_connection, c.transient).get())).has_value();
        facts.isStandard = types.isEmpty() ? !transient : types.first() == normalType;
        X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, c.geometry, nullptr), &std::free);
        X11Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(m_connection, c.origin, nullptr),
                                                            &std::free);
        if (!geometry || !origin) {
            result.append(std::nullopt); // no such window (any more)
            continue;
        }
        facts.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height) + facts.frameExtents;
        result.append(facts);
    }
    // The windows that name no process are asked of the server together.
    const QList<qint32> owners = m_owners->owners(asked, namedPids, [this](int requests) { awaitAnswers(requests); });
    for (qsizetype i = 0; i < asked.size(); ++i)
        if (result[i])
            result[i]->pid = owners.value(i);
    while (result.size() < windows.size())
        result.append(std::nullopt);
    return result;
}

bool X11WindowActions::sendRootMessage(quint32 window, const char* type, quint32 d0, quint32 d1, quint32 d2, quint32 d3,
                                       quint32 d4)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    if (message.type == XCB_ATOM_NONE || window == 0)
        return false;
    const quint32 data[] = {d0, d1, d2, d3, d4};
    std::memcpy(message.data.data32, data, sizeof(message.data.data32));
    const auto cookie = xcb_send_event_checked(m_connection, 0, m_root,
                                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                               reinterpret_cast<const char*>(&message));
    X11Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie), &std::free);
    return finish(!error);
}

bool X11WindowActions::finish(bool sent)
{
    // The events the round trips read (errors of unchecked requests among them) are the shared
    // connection's reader's to hand out.
    m_shared->takeEventsSoon();
    return sent;
}

bool X11WindowActions::supports(const char* name) const
{
    const QList<quint32> supported = x11Words(x11TakeProperty(m_connection, xcb_get_property(m_connection, 0, m_root,
                                                                                            atom("_NET_SUPPORTED"),
                                                                                            XCB_ATOM_ATOM, 0, 4096))
                                                  .get());
    return supported.contains(atom(name));
}

bool X11WindowActions::close(quint32 window)
{
    const X11RoundTrips trips(*m_shared);
    return sendRootMessage(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, kX11ActionsPagerSource);
}

bool X11WindowActions::setMinimized(quint32 window, bool minimized)
{
    const X11RoundTrips trips(*m_shared);
    if (minimized)
        return sendRootMessage(window, "WM_CHANGE_STATE", kX11ActionsIconicState);
    return activate(window);
}

bool X11WindowActions::activate(quint32 window)
{
    const X11RoundTrips trips(*m_shared);
    return sendRootMessage(window, "_NET_ACTIVE_WINDOW", kX11ActionsPagerSource, XCB_CURRENT_TIME, activeWindow());
}

bool X11WindowActions::setFullScreen(quint32 window, bool fullScreen)
{
    const X11RoundTrips trips(*m_shared);
    return sendRootMessage(window, "_NET_WM_STATE", fullScreen ? kX11StateAdd : kX11StateRemove,
                           atom("_NET_WM_STATE_FULLSCREEN"), 0, kX11ActionsPagerSource);
}

bool X11WindowActions::setOnEveryDesktop(quint32 window)
{
    const X11RoundTrips trips(*m_shared);
    const bool sticky = sendRootMessage(window, "_NET_WM_STATE", kX11StateAdd, atom("_NET_WM_STATE_STICKY"), 0, kX11ActionsPagerSource);
    const bool everyDesktop = sendRootMessage(window, "_NET_WM_DESKTOP", kX11AllDesktops, kX11ActionsPagerSource);
    return sticky && everyDesktop;
}

bool X11WindowActions::setMaximized(quint32 window, bool maximized)
{
    const X11RoundTrips trips(*m_shared);
    return sendRootMessage(window, "_NET_WM_STATE", maximized ? kX11StateAdd : kX11StateRemove,
                           atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), kX11ActionsPagerSource);
}

bool X11WindowActions::setFrame(quint32 window, const QRect& frame)
{
    const X11RoundTrips trips(*m_shared);
    return moveResize(window, frame.topLeft(), frame.size());
}

bool X11WindowActions::moveResize(quint32 window, std::optional<QPoint> origin, std::optional<QSize> size)
{
    const X11RoundTrips trips(*m_shared);
    if ((!origin && !size) || (size && (size->width() <= 0 || size->height() <= 0)))
        return false;
    QSize client;
    if (size) {
        const auto current = facts(window);
        if (!current)
            return false;
        const QMargins& extents = current->frameExtents;
        client = QSize(qMax(1, size->width() - extents.left() - extents.right()),
                       qMax(1, size->height() - extents.top() - extents.bottom()));
    }
    const QPoint corner = origin.value_or(QPoint());
    if (supports("_NET_MOVERESIZE_WINDOW")) {
        const quint32 given = (origin ? (1u << 8) | (1u << 9) : 0u) | (size ? (1u << 10) | (1u << 11) : 0u);
        return sendRootMessage(window, "_NET_MOVERESIZE_WINDOW", kX11MoveResizeGravity | given | (kX11ActionsPagerSource << 12),
                               quint32(corner.x()), quint32(corner.y()), quint32(client.width()), quint32(client.height()));
    }
    // Without the hint the window manager reads the request with the client's gravity (north-west
    // by default): the position is the frame's outer corner there too.
    QList<quint32> values;
    std::uint16_t mask = 0;
    if (origin) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values << quint32(corner.x()) << quint32(corner.y());
    }
    if (size) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values << quint32(client.width()) << quint32(client.height());
    }
    const auto cookie = xcb_configure_window_checked(m_connection, window, mask, values.constData());
    X11Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie), &std::free);
    return finish(!error);
}

} // namespace quaymark::platform

namespace quaymark::platform {

std::optional<QRect> X11WindowActions::waitForFrame(quint32 window, const QRect& before,
                                                    const std::function<bool(const QRect&)>& settled,
                                                    std::chrono::milliseconds timeout, bool* timedOut) const
{
    const X11RoundTrips trips(*m_shared);
    if (timedOut)
        *timedOut = false;
    // A look every few milliseconds; a changed frame that held still this many looks is the answer.
    constexpr std::chrono::milliseconds kLookInterval{4};
    constexpr int kStillLooks = 5;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<QRect> last;
    int still = 0;
    for (;;) {
        const auto current = facts(window);
        if (!current)
            return std::nullopt;
        if (settled(current->frame))
            return current->frame;
        if (current->frame != before) {
            still = last == current->frame ? still + 1 : 0;
            if (still >= kStillLooks)
                return current->frame;
        }
        last = current->frame;
        if (std::chrono::steady_clock::now() >= deadline) {
            if (timedOut)
                *timedOut = true;
            return last;
        }
        std::this_thread::sleep_for(kLookInterval);
    }
}

} // namespace quaymark::platform
