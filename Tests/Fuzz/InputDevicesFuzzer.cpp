// libFuzzer target of the kernel's input device list (/proc/bus/input/devices) as the pointing
// device test reads it: every name it reports is one a device block of the text named.

#include "Services/Panel/PointingDeviceService.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList names = quaymark::PointingDeviceService::parsePointingDeviceNames(text);
    for (const QString& name : names) {
        if (name.isEmpty() || !text.contains(name))
            __builtin_trap();
    }
    // At most one name per block, and a block has at least one line.
    if (names.size() > text.count(u'\n') + 1)
        __builtin_trap();
    return 0;
}
