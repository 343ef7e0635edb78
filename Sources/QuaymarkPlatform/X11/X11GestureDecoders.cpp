#include "X11/X11GestureDecoders.hpp"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark::platform {

namespace {

constexpr quint8 kGestureGenericEventType = 35;
constexpr quint16 kGesturePinchBeginType = 27;
constexpr quint16 kGestureSwipeEndType = 32;
constexpr qsizetype kGesturePinchWireSize = 100;   // on the wire, up to and with the flags
constexpr qsizetype kGestureSwipeWireSize = 92;
constexpr qsizetype kGestureReplyHeaderSize = 32;
constexpr qsizetype kGestureDeviceInfoSize = 12;
constexpr quint16 kGestureSlavePointerUse = 3;
constexpr quint16 kGestureClassType = 9;
constexpr quint32 kGestureCancelledFlag = 1;
// The radius the fingers start at, and the farthest a frame places them (inside the surface).
constexpr double kGestureStartRadius = 0.2;
constexpr double kGestureLargestRadius = 0.55;
constexpr qint32 kGestureTouchingState = 4;
constexpr float kGestureContactSize = 0.1f;

quint16 gestureWireU16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

quint32 gestureWireU32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

double gestureWireFixed(QByteArrayView bytes, qsizetype at)
{
    return double(qint32(gestureWireU32(bytes, at))) / 65536.0;
}

} // namespace

std::optional<X11GestureEvent> decodeX11GestureEvent(QByteArrayView wire, quint8 extensionOpcode)
{
    if (wire.size() < kGestureReplyHeaderSize)
        return std::nullopt;
    if ((quint8(wire[0]) & 0x7f) != kGestureGenericEventType || quint8(wire[1]) != extensionOpcode)
        return std::nullopt;
    const qint64 declared = kGestureReplyHeaderSize + qint64(gestureWireU32(wire, 4)) * 4;
    if (declared > wire.size())
        return std::nullopt;
    const quint16 type = gestureWireU16(wire, 8);
    if (type < kGesturePinchBeginType || type > kGestureSwipeEndType)
        return std::nullopt;
    X11GestureEvent event;
    event.kind = X11GestureEvent::Kind(type - kGesturePinchBeginType);
    const bool pinch = event.isPinch();
    if (declared < (pinch ? kGesturePinchWireSize : kGestureSwipeWireSize))
        return std::nullopt;
    event.fingers = gestureWireU32(wire, 16);
    if (pinch) {
        event.scale = gestureWireFixed(wire, 64);
        event.sourceDevice = gestureWireU16(wire, 72);
        event.cancelled = gestureWireU32(wire, 96) & kGestureCancelledFlag;
    } else {
        event.sourceDevice = gestureWireU16(wire, 64);
        event.cancelled = gestureWireU32(wire, 88) & kGestureCancelledFlag;
    }
    return event;
}

QList<quint16> decodeX11GestureDevices(QByteArrayView reply)
{
    QList<quint16> devices;
    if (reply.size() < kGestureReplyHeaderSize || quint8(reply[0]) != 1)
        return devices;
    const qint64 end = std::min<qint64>(reply.size(), kGestureReplyHeaderSize + qint64(gestureWireU32(reply, 4)) * 4);
    const quint16 count = gestureWireU16(reply, 8);
    qint64 at = kGestureReplyHeaderSize;
    for (quint16 i = 0; i < count; ++i) {
        if (at + kGestureDeviceInfoSize > end)
            break;
        const quint16 device = gestureWireU16(reply, at);
        const quint16 use = gestureWireU16(reply, at + 2);
        const quint16 classes = gestureWireU16(reply, at + 6);
        const qint64 nameLength = gestureWireU16(reply, at + 8);
        at += kGestureDeviceInfoSize + (nameLength + 3) / 4 * 4;
        bool gestures = false;
        for (quint16 c = 0; c < classes; ++c) {
            if (at + 4 > end)
                return devices;
            const quint16 type = gestureWireU16(reply, at);
            const qint64 length = qint64(gestureWireU16(reply, at + 2)) * 4;
            // A class shorter than its own header would never move on.
            if (length < 4 || at + length > end)
                return devices;
            gestures = gestures || type == kGestureClassType;
            at += length;
        }
        if (at > end)
            break;
        if (use == kGestureSlavePointerUse && gestures && !devices.contains(device))
            devices << device;
    }
    return devices;
}

MultitouchFrame contactFrameOfX11Gesture(const X11GestureEvent& event)
{
    MultitouchFrame frame;
    if (event.isEnd() || event.fingers == 0)
        return frame;
    frame.fingerCount = qint32(std::min<quint32>(event.fingers, quint32(std::numeric_limits<qint32>::max())));
    double radius = kGestureStartRadius;
    if (event.isPinch())
        radius = std::isfinite(event.scale) ? std::clamp(kGestureStartRadius * event.scale, 0.0, kGestureLargestRadius) : 0.0;
    // No more records than a frame is read for.
    const int records = int(std::min<quint32>(event.fingers, 11));
    QList<MultitouchContact> contacts;
    contacts.reserve(records);
    for (int i = 0; i < records; ++i) {
        const double angle = 2 * M_PI * i / records;
        contacts << MultitouchContact{i + 1, kGestureTouchingState, float(0.5 + radius * std::cos(angle)),
                                      float(0.5 + radius * std::sin(angle)), kGestureContactSize};
    }
    frame.touches = std::move(contacts);
    return frame;
}

X11GestureSupport X11GestureSupport::of(bool extension, std::optional<std::pair<int, int>> version)
{
    X11GestureSupport support;
    if (!extension || !version) {
        support.note = QStringLiteral("Touchpad gestures: none: the X server offers no XInput extension");
        return support;
    }
    const auto [major, minor] = *version;
    support.offered = major > 2 || (major == 2 && minor >= 4);
    support.note = support.offered
                       ? QStringLiteral("Touchpad gestures: the X server's XInput %1.%2 touchpad pinches and spreads of four or more fingers; "
                                        "the top-centre tap needs finger positions, which the server does not send for a touchpad")
                             .arg(major)
                             .arg(minor)
                       : QStringLiteral("Touchpad gestures: none: the X server offers XInput %1.%2, touchpad gestures need 2.4")
                             .arg(major)
                             .arg(minor);
    return support;
}

} // namespace quaymark::platform
