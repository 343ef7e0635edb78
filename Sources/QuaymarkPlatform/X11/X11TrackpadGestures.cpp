#include "X11/X11TrackpadGestures.hpp"

#include "X11/X11Properties.hpp"
#include "X11/X11Screen.hpp"

#include <QHash>
#include <QSet>
#include <QSocketNotifier>

#include <xcb/xinput.h>

#include <cstring>

namespace quaymark::platform {

namespace {

// The gesture events' bits: XI_GesturePinchBegin (27) to XI_GestureSwipeEnd (32), over two words.
constexpr quint32 kGestureMaskLow = (1u << 27) | (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);
constexpr quint32 kGestureMaskHigh = 1u << 0;

using GestureVersionReply = X11Reply<xcb_input_xi_query_version_reply_t>;

// XInput 2.4 announced on the connection (the server sends gestures only to a client that did).
std::optional<std::pair<int, int>> queryGestureVersion(xcb_connection_t* connection, bool& extension)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_input_id);
    extension = data && data->present;
    if (!extension)
        return std::nullopt;
    GestureVersionReply version(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 4), nullptr), &std::free);
    if (!version)
        return std::nullopt;
    return std::pair<int, int>{version->major_version, version->minor_version};
}

class X11GestureBridge final : public MultitouchBridge {
public:
    X11GestureBridge(xcb_connection_t* connection, xcb_window_t root, quint8 opcode)
        : m_connection(connection), m_root(root), m_opcode(opcode),
          m_notifier(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read))
    {
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(false); });
    }
    ~X11GestureBridge() override
    {
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }

    std::optional<QList<MultitouchDevice>> createList() override
    {
        if (xcb_connection_has_error(m_connection))
            return std::nullopt;
        X11Reply<xcb_input_xi_query_device_reply_t> reply(
            xcb_input_xi_query_device_reply(m_connection, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL), nullptr),
            &std::free);
        // Events that came in with the answer wait in the connection's queue.
        readEvents(true);
        if (!reply)
            return std::nullopt;
        const qint64 size = 32 + qint64(reply->length) * 4;
        QList<MultitouchDevice> devices;
        for (quint16 device : decodeX11GestureDevices(QByteArrayView(reinterpret_cast<const char*>(reply.get()), size)))
            devices << MultitouchDevice(device);
        return devices;
    }
    void registerCallback(MultitouchDevice device, ContactFrameCallback callback) override
    {
        if (device == 0 || device > 0xffff || !callback)
            return;
        m_callbacks.insert(quint16(device), std::move(callback));
        select();
    }
    void unregisterCallback(MultitouchDevice device) override
    {
        m_callbacks.remove(quint16(device));
        select();
    }
    void startDevice(MultitouchDevice device) override
    {
        if (device == 0 || device > 0xffff)
            return;
        m_running.insert(quint16(device));
        select();
    }
    void stopDevice(MultitouchDevice device) override
    {
        m_running.remove(quint16(device));
        select();
    }

private:
    bool wanted() const
    {
        for (auto it = m_callbacks.cbegin(); it != m_callbacks.cend(); ++it)
            if (m_running.contains(it.key()))
                return true;
        return false;
    }
    void select()
    {
        const bool want = wanted();
        if (want == m_selected || xcb_connection_has_error(m_connection))
            return;
        struct {
            xcb_input_event_mask_t head;
            quint32 mask[2];
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 2}, {want ? kGestureMaskLow : 0, want ? kGestureMaskHigh : 0}};
        std::free(xcb_request_check(m_connection, xcb_input_xi_select_events_checked(m_connection, m_root, 1, &selection.head)));
        m_selected = want;
        readEvents(true);
    }
    void readEvents(bool queuedOnly)
    {
        if (xcb_connection_has_error(m_connection))
            return;
        while (xcb_generic_event_t* event = queuedOnly ? xcb_poll_for_queued_event(m_connection) : xcb_poll_for_event(m_connection)) {
            take(event);
            std::free(event);
        }
    }
    void take(const xcb_generic_event_t* event)
    {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        // xcb puts the full sequence number after the first 32 bytes: the wire form without it.
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        const qint64 extra = qint64(generic->length) * 4;
        QByteArray wire(32 + extra, Qt::Uninitialized);
        std::memcpy(wire.data(), event, 32);
        std::memcpy(wire.data() + 32, reinterpret_cast<const char*>(event) + 36, size_t(extra));
        const std::optional<X11GestureEvent> gesture = decodeX11GestureEvent(wire, m_opcode);
        if (!gesture || !m_running.contains(gesture->sourceDevice))
            return;
        const auto callback = m_callbacks.constFind(gesture->sourceDevice);
        if (callback == m_callbacks.cend())
            return;
        // A copy: the receiver may stop the listener.
        const ContactFrameCallback receiver = callback.value();
        receiver(contactFrameOfX11Gesture(*gesture));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    quint8 m_opcode;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<quint16, ContactFrameCallback> m_callbacks;
    QSet<quint16> m_running;
    bool m_selected = false;
};

} // namespace

std::shared_ptr<X11TrackpadGestures> X11TrackpadGestures::probe(const QByteArray& displayName)
{
    const X11Screen screen = connectX11Screen(displayName);
    if (!screen.connection)
        return nullptr;
    bool extension = false;
    const auto version = queryGestureVersion(screen.connection, extension);
    xcb_disconnect(screen.connection);
    return std::shared_ptr<X11TrackpadGestures>(new X11TrackpadGestures(displayName, X11GestureSupport::of(extension, version)));
}

std::shared_ptr<MultitouchBridge> X11TrackpadGestures::load()
{
    if (!m_support.offered)
        return nullptr;
    const X11Screen screen = connectX11Screen(m_displayName);
    if (!screen.connection)
        return nullptr;
    bool extension = false;
    const auto version = queryGestureVersion(screen.connection, extension);
    if (!X11GestureSupport::of(extension, version).offered) {
        xcb_disconnect(screen.connection);
        return nullptr;
    }
    return std::make_shared<X11GestureBridge>(screen.connection, screen.root, xcb_get_extension_data(screen.connection, &xcb_input_id)->major_opcode);
}

} // namespace quaymark::platform
