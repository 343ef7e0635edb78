// libFuzzer target of the X server's touchpad gesture events: whatever the bytes, an event read
// from them is a whole gesture event, and its frame stays on the surface with at most 11 records.

#include "X11/X11GestureDecoders.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView wire(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const auto event = quaymark::platform::decodeX11GestureEvent(wire, data[0]);
    if (!event)
        return 0;
    if (wire.size() < 92)
        __builtin_trap();
    const quaymark::platform::MultitouchFrame frame = quaymark::platform::contactFrameOfX11Gesture(*event);
    if (frame.touches && frame.touches->size() > 11)
        __builtin_trap();
    if (frame.touches)
        for (const auto& contact : *frame.touches)
            if (!(contact.x >= -0.05f && contact.x <= 1.05f && contact.y >= -0.05f && contact.y <= 1.05f))
                __builtin_trap();
    return 0;
}
