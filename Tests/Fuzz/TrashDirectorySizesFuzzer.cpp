// libFuzzer target of the Trash folder-size cache reader ("directorysizes" files).

#include "Freedesktop/Trash/FreedesktopTrashDirectorySizes.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::FreedesktopTrashDirectorySizes;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto sizes = FreedesktopTrashDirectorySizes::parse(bytes);
    if (sizes.entries().size() > FreedesktopTrashDirectorySizes::maximumEntries)
        __builtin_trap();
    for (auto it = sizes.entries().cbegin(); it != sizes.entries().cend(); ++it) {
        // Every entry names one plain entry of files/ and is current at its own time only.
        if (it.key().isEmpty() || it.key().contains('/') || it.key().contains('\0') || it.value().bytes < 0)
            __builtin_trap();
        if (sizes.currentSize(it.key(), it.value().infoModifiedSeconds) != it.value().bytes
            || sizes.currentSize(it.key(), it.value().infoModifiedSeconds + 1).has_value())
            __builtin_trap();
    }
    return 0;
}
