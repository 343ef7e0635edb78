#pragma once

// Touchpad gesture events of XInput 2.4 in the bytes a server sends them.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cmath>

namespace quaymark::testing {

inline constexpr quint8 gestureTestOpcode = 131;

// Little-endian wire bytes, written field by field at their offsets.
struct GestureWire {
    QByteArray bytes;
    explicit GestureWire(qsizetype size) : bytes(size, '\0') {}
    GestureWire& u8(qsizetype at, quint8 value)
    {
        bytes[at] = char(value);
        return *this;
    }
    GestureWire& u16(qsizetype at, quint16 value)
    {
        qToLittleEndian(value, bytes.data() + at);
        return *this;
    }
    GestureWire& u32(qsizetype at, quint32 value)
    {
        qToLittleEndian(value, bytes.data() + at);
        return *this;
    }
};

// A pinch event as a server with XInput 2.4 sends it (100 bytes), or a swipe (92 bytes).
inline QByteArray pinchWire(quint16 type, quint32 fingers, double scale, quint16 source, quint32 flags = 0)
{
    GestureWire wire(100);
    wire.u8(0, 35).u8(1, gestureTestOpcode).u16(2, 0x1234).u32(4, (100 - 32) / 4).u16(8, type).u16(10, 2).u32(12, 987654)
        .u32(16, fingers).u32(20, 0x1e5).u32(24, 0x1e5).u32(48, quint32(qint32(3 * 65536))).u32(64, quint32(qint32(std::lround(scale * 65536))))
        .u16(72, source).u32(76, 0x10).u32(96, flags);
    return wire.bytes;
}

inline QByteArray swipeWire(quint16 type, quint32 fingers, quint16 source, quint32 flags = 0)
{
    GestureWire wire(92);
    wire.u8(0, 35).u8(1, gestureTestOpcode).u16(2, 0x1235).u32(4, (92 - 32) / 4).u16(8, type).u16(10, 2).u32(16, fingers)
        .u32(48, quint32(qint32(-40 * 65536))).u16(64, source).u32(88, flags);
    return wire.bytes;
}

// An XIQueryDevice reply: the core pointer, a mouse, a touchpad with its gesture class (11), a
// keyboard; cut inside the touchpad's record where asked.
inline QByteArray gestureDeviceReply(bool cutInTheTouchpad = false)
{
    QByteArray body;
    auto device = [&](quint16 id, quint16 use, const QByteArray& name, QList<QPair<quint16, quint16>> classes) {
        GestureWire info(12);
        info.u16(0, id).u16(2, use).u16(4, 2).u16(6, quint16(classes.size())).u16(8, quint16(name.size())).u8(10, 1);
        body += info.bytes + name + QByteArray((4 - name.size() % 4) % 4, '\0');
        for (const auto& [type, words] : classes) {
            GestureWire cls(words * 4);
            cls.u16(0, type).u16(2, words).u16(4, id);
            body += cls.bytes;
        }
    };
    device(2, 1, "Virtual core pointer", {{1, 3}, {2, 11}, {9, 2}});
    device(8, 3, "USB Mouse", {{1, 3}, {2, 11}, {3, 6}});
    device(11, 3, "SYNA2B2C:01 06CB:7E7E Touchpad", {{1, 3}, {2, 11}, {9, 2}});
    device(13, 4, "AT keyboard", {{0, 3}});
    if (cutInTheTouchpad)
        body.truncate(body.indexOf("SYNA") + 8);
    GestureWire header(32);
    header.u8(0, 1).u16(2, 7).u32(4, quint32((body.size() + 3) / 4)).u16(8, 4);
    return header.bytes + body;
}

} // namespace quaymark::testing
