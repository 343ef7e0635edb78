#include "X11/X11PointerMonitor.hpp"

#include "Qt/QtThreadBound.hpp"

#include "Platform/Workspace/Display.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11SharedConnection.hpp"

#include <QCoreApplication>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cmath>

namespace quaymark::platform {

namespace {

constexpr quint64 kMoveTypes = eventMask(GlobalEventType::MouseMoved) | eventMask(GlobalEventType::LeftMouseDragged);
constexpr quint64 kPressTypes = eventMask(GlobalEventType::LeftMouseDown) | eventMask(GlobalEventType::RightMouseDown)
                                | eventMask(GlobalEventType::OtherMouseDown)
                                | eventMask(GlobalEventType::ScrollWheel) | eventMask(GlobalEventType::LeftMouseDragged);
constexpr quint32 kButton1Mask = 1u << 8; // in a query-pointer answer's mask (buttons 1 to 5 from here)
constexpr quint32 kWheelButtons = (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7); // never held
constexpr quint32 kEscapeKeysym = 0xff1b;
constexpr quint16 kEscapeKeyCode = 53; // the platform's key code of Escape

} // namespace

std::shared_ptr<X11PointerMonitor> X11PointerMonitor::connect(const QByteArray& displayName, X11PointScale scale)
{
    std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(displayName);
    if (!shared)
        return nullptr;
    xcb_connection_t* connection = shared->raw();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    X11Reply<xcb_input_xi_query_version_reply_t> version(
        extension && extension->present
            ? xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)
            : nullptr,
        &std::free);
    // Raw events reach the root window whatever holds a grab from XInput 2.1 on.
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return nullptr;
    return threadBoundShared(new X11PointerMonitor(std::move(shared), extension->major_opcode, scale));
}

X11PointerMonitor::X11PointerMonitor(std::shared_ptr<X11SharedConnection> connection, quint8 extensionOpcode, X11PointScale scale)
    : m_shared(std::move(connection)),
      m_connection(m_shared->raw()),
      m_root(m_shared->root()),
      m_extension(extensionOpcode),
      m_scale(scale)
{
    // The key codes that type Escape: the only key whose presses are ever looked at.
    if (xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection)) {
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kEscapeKeysym)) {
            for (const xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
                m_escapeKeycodes.push_back(*code);
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    // XInput 2 events only: no property change.
    m_handler = m_shared->addHandler([this](const xcb_generic_event_t& event) { handleEvent(event); }, QList<quint32>{});
    m_moveTimer.setSingleShot(true);
    QObject::connect(&m_moveTimer, &QTimer::timeout, this, &X11PointerMonitor::deliverPendingMoves);
}

X11PointerMonitor::~X11PointerMonitor()
{
    m_shared->removeHandler(m_handler);
    for (const xcb_window_t window : m_arrivalWindows)
        xcb_destroy_window(m_connection, window);
    if (!m_arrivalWindows.empty())
        xcb_flush(m_connection);
}

bool X11PointerMonitor::watchPointerArrivals(const QList<QRectF>& areas)
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    QList<QRect> frames;
    for (const QRectF& area : areas) {
        const double scale = m_scale.pixelsPerPoint;
        const int left = int(std::floor(area.left() * scale));
        const int top = int(std::floor(area.top() * scale));
        const int right = int(std::ceil(area.right() * scale));
        const int bottom = int(std::ceil(area.bottom() * scale));
        if (right > left && bottom > top)
            frames << QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    if (frames == m_arrivalFrames && m_arrivalsMapped == std::size_t(frames.size()))
        return true;
    while (m_arrivalWindows.size() < std::size_t(frames.size())) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        // Input-only: nothing drawn; override-redirect: no frame, never managed or focused.
        const quint32 values[] = {1, XCB_EVENT_MASK_ENTER_WINDOW};
        xcb_create_window(m_connection, 0, window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        m_arrivalWindows.push_back(window);
    }
    for (std::size_t i = std::size_t(frames.size()); i < m_arrivalsMapped; ++i)
        xcb_unmap_window(m_connection, m_arrivalWindows[i]);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRect& frame = frames[i];
        const quint32 values[] = {quint32(qint32(frame.x())), quint32(qint32(frame.y())), quint32(frame.width()),
                                  quint32(frame.height()), XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection, m_arrivalWindows[std::size_t(i)],
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
                                 | XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
        if (std::size_t(i) >= m_arrivalsMapped)
            xcb_map_window(m_connection, m_arrivalWindows[std::size_t(i)]);
    }
    m_arrivalsMapped = std::size_t(frames.size());
    m_arrivalFrames = frames;
    xcb_flush(m_connection);
    return true;
}

QList<QRect> X11PointerMonitor::arrivalWindowFrames() const
{
    return m_arrivalFrames;
}

std::optional<EventMonitor::Token> X11PointerMonitor::addGlobalMonitor(quint64 mask, Handler handler)
{
    if (!(mask & kPointerEventMask) || !handler || m_monitors.size() >= kMaximumMonitors)
        return std::nullopt;
    const Token token = m_next++;
    m_monitors.push_back({token, mask & (kPointerEventMask | eventMask(GlobalEventType::KeyDown)), std::move(handler)});
    select();
    return token;
}

void X11PointerMonitor::removeMonitor(Token token)
{
    std::erase_if(m_monitors, [token](const Monitor& monitor) { return monitor.token == token; });
    select();
}

std::optional<QPointF> X11PointerMonitor::currentPointerLocation() const
{
    X11Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
    if (!pointer)
        return std::nullopt;
    return QPointF(pointer->root_x, pointer->root_y) / m_scale.pixelsPerPoint;
}

void X11PointerMonitor::followPressedButtons()
{
    m_followsButtons = true;
    select();
}

std::optional<unsigned> X11PointerMonitor::pressedButtons() const
{
    if (!m_buttonsKnown.load(std::memory_order_acquire) || xcb_connection_has_error(m_connection))
        return std::nullopt;
    const quint32 held = m_heldButtons.load(std::memory_order_acquire);
    unsigned buttons = 0;
    if (held & (1u << 1))
        buttons |= unsigned(MouseButton::Left);
    if (held & (1u << 3))
        buttons |= unsigned(MouseButton::Right);
    if (held & ~((1u << 1) | (1u << 3) | kWheelButtons | 1u))
        buttons |= unsigned(MouseButton::Other);
    return buttons;
}

std::optional<quint64> X11PointerMonitor::pointerActivity() const
{
    if (!(m_selected & XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) || !m_connection || xcb_connection_has_error(m_connection))
        return std::nullopt;
    return m_pointerActivity;
}

void X11PointerMonitor::select()
{
    quint64 wanted = 0;
    for (const Monitor& monitor : m_monitors)
        wanted |= monitor.mask;
    quint32 raw = 0;
    if (wanted & kMoveTypes)
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if ((wanted & kPressTypes) || m_followsButtons)
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    if ((wanted & eventMask(GlobalEventType::KeyDown)) && !m_escapeKeycodes.empty())
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
    if (raw == m_selected)
        return;
    if ((raw & XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) && !(m_selected & XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)) {
        // The press that came before the selection is read from the server once.
        X11Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
        m_leftButtonDown = pointer && (pointer->mask & kButton1Mask);
        // Buttons 1 to 5 sit in the mask's bits 8 to 12; higher ones are told by their events.
        const quint32 held = pointer ? (quint32(pointer->mask) >> 8 & 0x1f) << 1 & ~kWheelButtons : 0;
        m_heldButtons.store(held, std::memory_order_release);
        m_buttonsKnown.store(pointer != nullptr, std::memory_order_release);
    } else if (!(raw & XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)) {
        m_buttonsKnown.store(false, std::memory_order_release);
    }
    // Checked: once a monitor is added the server delivers what it selected, whatever another
    // client sends next.
    m_shared->selectInputRootEvents(m_handler, raw);
    m_selected = raw;
    if (!raw) {
        m_movePending = m_scrollPending = false;
        m_moveTimer.stop();
    }
}

void X11PointerMonitor::handleEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) == XCB_ENTER_NOTIFY) {
        const auto& enter = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
        const auto end = m_arrivalWindows.begin() + std::ptrdiff_t(m_arrivalsMapped);
        if (std::find(m_arrivalWindows.begin(), end, enter.event) == end)
            return;
        // An arrival: the pointer read after it is read afresh, as after a raw move.
        ++m_pointerActivity;
        m_movePending = true;
        deliverPendingMoves();
        return;
    }
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    take(&event);
    if (m_movePending || m_scrollPending) {
        if (!m_sinceMoveDelivery.isValid() || m_sinceMoveDelivery.elapsed() >= kDeliveryInterval)
            deliverPendingMoves();
        else if (!m_moveTimer.isActive())
            m_moveTimer.start(int(kDeliveryInterval - m_sinceMoveDelivery.elapsed()));
    }
}

void X11PointerMonitor::take(const void* data)
{
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(data);
    if ((generic->response_type & 0x7f) != XCB_GE_GENERIC || generic->extension != m_extension)
        return;
    const auto* raw = static_cast<const xcb_input_raw_button_press_event_t*>(data);
    if (generic->event_type == XCB_INPUT_RAW_MOTION || generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS
        || generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE)
        ++m_pointerActivity;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
        m_movePending = true;
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
        if (raw->detail < 32)
            m_heldButtons.fetch_or(1u << raw->detail, std::memory_order_acq_rel);
        if (raw->detail == 1) {
            m_leftButtonDown = true;
            deliver(GlobalEventType::LeftMouseDown);
        } else if (raw->detail >= 4 && raw->detail <= 7) {
            m_scrollPending = true;
        } else if (raw->detail == 3) {
            deliver(GlobalEventType::RightMouseDown);
        } else {
            deliver(GlobalEventType::OtherMouseDown);
        }
        break;
    case XCB_INPUT_RAW_KEY_PRESS: {
        // Every other key is dropped here, unread.
        const auto* key = static_cast<const xcb_input_raw_key_press_event_t*>(data);
        if (std::find(m_escapeKeycodes.begin(), m_escapeKeycodes.end(), key->detail) != m_escapeKeycodes.end())
            deliver(GlobalEventType::KeyDown, kEscapeKeyCode);
        break;
    }
    case XCB_INPUT_RAW_BUTTON_RELEASE:
        if (raw->detail < 32)
            m_heldButtons.fetch_and(~(1u << raw->detail), std::memory_order_acq_rel);
        if (raw->detail == 1)
            m_leftButtonDown = false;
        break;
    default:
        break;
    }
}

void X11PointerMonitor::deliverPendingMoves()
{
    const bool moved = m_movePending;
    const bool scrolled = m_scrollPending;
    m_movePending = m_scrollPending = false;
    if (!moved && !scrolled)
        return;
    m_sinceMoveDelivery.start();
    if (scrolled)
        deliver(GlobalEventType::ScrollWheel);
    if (moved)
        deliver(m_leftButtonDown ? GlobalEventType::LeftMouseDragged : GlobalEventType::MouseMoved);
}

void X11PointerMonitor::deliver(GlobalEventType type, quint16 keyCode)
{
    GlobalEvent event;
    event.type = type;
    event.keyCode = keyCode;
    // A handler may add or remove monitors: walk a copy of the tokens.
    std::vector<Token> tokens;
    for (const Monitor& monitor : m_monitors)
        if (monitor.mask & eventMask(type))
            tokens.push_back(monitor.token);
    for (Token token : tokens) {
        const auto found = std::find_if(m_monitors.begin(), m_monitors.end(), [token](const Monitor& m) { return m.token == token; });
        if (found == m_monitors.end())
            continue;
        Handler handler = found->handler;
        handler(event);
    }
}

} // namespace quaymark::platform
