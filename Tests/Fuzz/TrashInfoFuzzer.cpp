// libFuzzer target of the Trash information reader (".trashinfo" files).

#include "Freedesktop/FreedesktopTrashInfo.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::FreedesktopTrashInfo;
    const auto info = FreedesktopTrashInfo::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (info) {
        const auto again = FreedesktopTrashInfo::parse(info->format());
        if (!again || again->path != info->path)
            __builtin_trap();
    }
    return 0;
}
