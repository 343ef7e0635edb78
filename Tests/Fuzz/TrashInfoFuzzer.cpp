// libFuzzer target of the Trash information reader (".trashinfo" files).

#include "Freedesktop/FreedesktopTrashInfo.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::FreedesktopTrashInfo;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto info = FreedesktopTrashInfo::parse(bytes);
    // The path alone, as Put Back reads it, is the same path.
    const auto path = FreedesktopTrashInfo::parsePath(bytes);
    if (info.has_value() != path.has_value() || (info && info->path != *path))
        __builtin_trap();
    if (info) {
        const auto again = FreedesktopTrashInfo::parse(info->format());
        if (!again || again->path != info->path)
            __builtin_trap();
    }
    return 0;
}
