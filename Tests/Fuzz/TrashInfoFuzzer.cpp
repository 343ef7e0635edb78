// libFuzzer target of the Trash information reader (".trashinfo" files), its date-only reading for
// listings, and of the path codec its recorded path goes through.

#include "Foundation/NativePath.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::FreedesktopTrashInfo;
    namespace NativePath = quaymark::NativePath;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Any bytes, taken as a path, come back whole.
    if (NativePath::toNative(NativePath::fromNative(bytes)) != bytes)
        __builtin_trap();
    const auto info = FreedesktopTrashInfo::parse(bytes);
    // The path alone, as Put Back reads it, is the same path.
    const auto path = FreedesktopTrashInfo::parsePath(bytes);
    if (info.has_value() != path.has_value() || (info && info->path != *path))
        __builtin_trap();
    // The date alone, the path only checked, is read from the same files as the same moment.
    const auto instant = FreedesktopTrashInfo::parseDeletionInstant(bytes);
    if (info.has_value() != instant.has_value()
        || (info && (info->deletionDate.isValid() != instant->isValid() || info->deletionDate != *instant)))
        __builtin_trap();
    if (info) {
        // Written again, the recorded bytes are the same bytes.
        const QByteArray recorded = NativePath::toNative(info->path);
        const auto again = FreedesktopTrashInfo::parse(info->format());
        if (!again || again->path != info->path || NativePath::toNative(again->path) != recorded)
            __builtin_trap();
    }
    return 0;
}
