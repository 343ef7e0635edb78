#pragma once

// Touchpad gesture events of XInput 2.4 in the bytes a server sends them.
#include <QByteArray>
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

} // namespace quaymark::testing
