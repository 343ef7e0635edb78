#include "Support/X11TestServer.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPair>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quaymark::testing {

namespace {

// The display numbers the run may take: all (nullopt) unless QUAYMARK_TEST_DISPLAYS names a range.
std::optional<std::pair<int, int>> allowedDisplays()
{
    const QByteArray range = qgetenv("QUAYMARK_TEST_DISPLAYS");
    const QList<QByteArray> ends = range.split('-');
    bool firstOk = false, lastOk = false;
    const int first = ends.value(0).trimmed().toInt(&firstOk);
    const int last = ends.value(ends.size() == 2 ? 1 : 0).trimmed().toInt(&lastOk);
    if (range.isEmpty() || ends.size() > 2 || !firstOk || !lastOk || first > last)
        return std::nullopt;
    return std::pair{first, last};
}

} // namespace

PrivateXServer::PrivateXServer(QSize screen, const QStringList& arguments)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    // -noreset: the server keeps its state when its last client goes (a test may connect briefly first).
    const QStringList common = QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                           QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())}
                               + arguments;
    // Given a number, Xvfb takes it or ends at once (its lock file is made atomically): the next is tried.
    QList<QStringList> attempts;
    if (const auto range = allowedDisplays())
        for (int number = range->first; number <= range->second; ++number)
            attempts << QStringList{u':' + QString::number(number)} + common;
    else
        attempts << common;
    for (const QStringList& attempt : attempts) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Unread, its warnings would fill the pipe and stop the server.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(xvfb, attempt);
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(20000))
            output += m_process.readAllStandardOutput();
        bool ok = false;
        const int number = output.trimmed().toInt(&ok);
        if (ok) {
            m_display = ':' + QByteArray::number(number);
            return;
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
}

PrivateXServer::~PrivateXServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

XTestKeyboard::XTestKeyboard(const QByteArray& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    m_keySymbols = xcb_key_symbols_alloc(connection);
}

XTestKeyboard::~XTestKeyboard()
{
    if (!m_connection)
        return;
    xcb_key_symbols_free(m_keySymbols);
    xcb_disconnect(m_connection);
}

void XTestKeyboard::press(quint32 keysym)
{
    send(XCB_KEY_PRESS, keysym);
}

void XTestKeyboard::release(quint32 keysym)
{
    send(XCB_KEY_RELEASE, keysym);
}

void XTestKeyboard::send(quint8 type, quint32 keysym)
{
    if (!m_connection)
        return;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_keySymbols, keysym);
    if (codes && *codes != XCB_NO_SYMBOL)
        xcb_test_fake_input(m_connection, type, *codes, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    std::free(codes);
    // Waits until the server took the key.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void XTestKeyboard::movePointer(int x, int y)
{
    if (!m_connection)
        return;
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(x), qint16(y), 0);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void XTestKeyboard::warpPointer(int x, int y)
{
    if (!m_connection)
        return;
    xcb_warp_pointer(m_connection, XCB_NONE, m_root, 0, 0, 0, 0, qint16(x), qint16(y));
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void XTestKeyboard::pressButton(quint8 button, bool down)
{
    if (!m_connection)
        return;
    xcb_test_fake_input(m_connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void XTestKeyboard::focus(quint32 window)
{
    if (!m_connection)
        return;
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

quint32 XTestKeyboard::inputFocus()
{
    if (!m_connection)
        return 0;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const quint32 window = reply ? reply->focus : 0;
    std::free(reply);
    return window;
}

QPoint XTestKeyboard::pointerPosition()
{
    if (!m_connection)
        return {};
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    const QPoint position = reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
    std::free(reply);
    return position;
}

bool XTestKeyboard::pointerGrabbedElsewhere()
{
    if (!m_connection)
        return false;
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        m_connection,
        xcb_grab_pointer(m_connection, 0, m_root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    const bool ours = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (ours) {
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    return grabbed;
}

quint32 XTestKeyboard::windowUnderPointer()
{
    if (!m_connection)
        return 0;
    xcb_window_t window = m_root;
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, window), nullptr);
        const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        if (child == XCB_WINDOW_NONE)
            break;
        window = child;
    }
    return window == m_root ? 0 : window;
}

std::optional<QPoint> XTestKeyboard::rootOrigin(quint32 window)
{
    if (!m_connection)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    const std::optional<QPoint> origin = reply ? std::optional(QPoint(reply->dst_x, reply->dst_y)) : std::nullopt;
    std::free(reply);
    return origin;
}

qint64 XTestKeyboard::windowPid(quint32 window)
{
    if (!m_connection)
        return 0;
    static constexpr char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (pidAtom == XCB_ATOM_NONE)
        return 0;
    while (window != 0 && window != m_root) {
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const qint64 pid = property && xcb_get_property_value_length(property) == 4 ? *static_cast<const quint32*>(xcb_get_property_value(property)) : 0;
        std::free(property);
        if (pid != 0)
            return pid;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        window = tree ? tree->parent : 0;
        std::free(tree);
    }
    return 0;
}

namespace {

QByteArray windowName(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
    QByteArray name;
    if (property)
        name = QByteArray(static_cast<const char*>(xcb_get_property_value(property)), xcb_get_property_value_length(property));
    std::free(property);
    return name;
}

bool isViewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// A viewable window named `name` among the window's children, or their children (a window
// manager's frame holds the program's window); 0 when there is none.
xcb_window_t namedChild(xcb_connection_t* connection, xcb_window_t parent, const QByteArray& name, int depth)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        if (!isViewable(connection, children[i]))
            continue;
        if (windowName(connection, children[i]) == name)
            found = children[i];
        else if (depth > 1)
            found = namedChild(connection, children[i], name, depth - 1);
    }
    std::free(tree);
    return found;
}

} // namespace

QList<XTestKeyboard::ListedWindow> XTestKeyboard::listedWindows()
{
    QList<ListedWindow> listed;
    if (!m_connection)
        return listed;
    const auto atom = [this](const char* atomName) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(atomName)), atomName), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST"), state = atom("_NET_WM_STATE"), pid = atom("_NET_WM_PID");
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list)
        return listed;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / 4;
    for (int i = 0; i < count; ++i) {
        ListedWindow window;
        window.id = ids[i];
        window.name = windowName(m_connection, ids[i]);
        xcb_get_property_reply_t* owner =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, ids[i], pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (owner && xcb_get_property_value_length(owner) == 4)
            window.pid = *static_cast<const quint32*>(xcb_get_property_value(owner));
        std::free(owner);
        xcb_get_property_reply_t* states =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, ids[i], state, XCB_ATOM_ATOM, 0, 64), nullptr);
        const auto* atoms = states ? static_cast<const xcb_atom_t*>(xcb_get_property_value(states)) : nullptr;
        for (int j = 0; states && j < xcb_get_property_value_length(states) / 4; ++j) {
            xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[j]), nullptr);
            if (name)
                window.states << QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            std::free(name);
        }
        std::free(states);
        listed << window;
    }
    std::free(list);
    return listed;
}

bool XTestKeyboard::showsTopLevel(const QByteArray& name)
{
    return m_connection && namedChild(m_connection, m_root, name, 2) != 0;
}

QRect XTestKeyboard::topLevelFrame(const QByteArray& name)
{
    const xcb_window_t window = m_connection ? namedChild(m_connection, m_root, name, 2) : 0;
    if (!window)
        return {};
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    QRect frame;
    if (geometry && origin)
        frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return frame;
}

void XTestKeyboard::movePointerAlong(const QList<QPoint>& points, int step, int pause)
{
    movePointerAlong(points, step, [pause](QPoint) { QThread::msleep(pause); });
}

void XTestKeyboard::movePointerAlong(const QList<QPoint>& points, int step, const std::function<void(QPoint)>& afterStep)
{
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint from = points[i - 1];
        const QPoint delta = points[i] - from;
        const int steps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / std::max(1, step));
        for (int k = 1; k <= steps; ++k) {
            const QPoint at(from.x() + delta.x() * k / steps, from.y() + delta.y() * k / steps);
            movePointer(at.x(), at.y());
            afterStep(at);
        }
    }
}

bool XTestKeyboard::closeTopLevel(const QByteArray& name)
{
    const xcb_window_t window = m_connection ? namedChild(m_connection, m_root, name, 2) : 0;
    if (!window)
        return false;
    const auto atom = [this](const char* atomName) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(atomName)), atomName), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return true;
}

int XTestKeyboard::viewableRootChildren()
{
    if (!m_connection)
        return 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return 0;
    int count = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        count += isViewable(m_connection, children[i]) ? 1 : 0;
    std::free(tree);
    return count;
}

namespace {

// The viewable override-redirect children of the root with their frames, bottom to top.
QList<QPair<xcb_window_t, QRect>> popupWindows(xcb_connection_t* connection, xcb_window_t root, const QByteArray& name)
{
    QList<QPair<xcb_window_t, QRect>> popups;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return popups;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool popup = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->override_redirect;
        std::free(attributes);
        if (!popup || (!name.isEmpty() && windowName(connection, children[i]) != name))
            continue;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        if (geometry && geometry->width > 1 && geometry->height > 1)
            popups.append({children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height)});
        std::free(geometry);
    }
    std::free(tree);
    return popups;
}

// A drawable's pixels (depth 24, or 32 for a translucent window) as RGB; null when the server gives none.
QImage drawablePixels(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& area)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                      uint16_t(area.height()), ~0u),
        nullptr);
    QImage image;
    // Both depths come as 32 bits a pixel, in the server's byte order (Xvfb: this host's).
    const qint64 length = reply ? xcb_get_image_data_length(reply) : 0;
    if (reply && (reply->depth == 24 || reply->depth == 32) && length >= qint64(area.width()) * area.height() * 4)
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

} // namespace

QList<QRect> XTestKeyboard::popupFrames(const QByteArray& name)
{
    QList<QRect> frames;
    if (!m_connection)
        return frames;
    for (const auto& popup : popupWindows(m_connection, m_root, name))
        frames.append(popup.second);
    return frames;
}

QImage XTestKeyboard::popupPixels(const QRect& frame)
{
    if (!m_connection || frame.isEmpty())
        return {};
    for (const auto& popup : popupWindows(m_connection, m_root, {}))
        if (popup.second == frame)
            return drawablePixels(m_connection, popup.first, QRect(QPoint(0, 0), frame.size()));
    return {};
}

QImage XTestKeyboard::screenPixels(const QRect& area)
{
    if (!m_connection || area.isEmpty())
        return {};
    return drawablePixels(m_connection, m_root, area);
}

bool processEventsUntil(const std::function<bool()>& condition, int deadlineMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < deadlineMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return condition();
}

} // namespace quaymark::testing
