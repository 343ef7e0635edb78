// libFuzzer target of the X server's device list (an XIQueryDevice reply) as the touchpad
// gestures read it: every device answered is named once, and no more than the reply's count.

#include "X11/X11GestureDecoders.hpp"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView reply(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<quint16> devices = quaymark::platform::decodeX11GestureDevices(reply);
    if (devices.isEmpty())
        return 0;
    if (size < 32 || devices.size() > qFromLittleEndian<quint16>(data + 8))
        __builtin_trap();
    for (qsizetype i = 0; i < devices.size(); ++i)
        if (devices.indexOf(devices[i]) != i)
            __builtin_trap();
    return 0;
}
