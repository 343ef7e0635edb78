// libFuzzer target of the package manager's file-list reader ("/var/lib/dpkg/info/*.list").

#include "DpkgFileListIndex.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::DpkgFileListIndex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto paths = DpkgFileListIndex::parseList(text);
    for (const auto& path : paths) {
        if (path.empty() || path.front() != '/' || path.size() > DpkgFileListIndex::maximumPathBytes ||
            path.find('\0') != std::string::npos || path.find('\n') != std::string::npos)
            __builtin_trap();
    }
    DpkgFileListIndex index;
    if (!index.addList(text))
        __builtin_trap();
    index.finish();
    // Every listed path, and every folder above it, answers as the package's.
    for (const auto& path : paths) {
        if (!index.ownsOrHolds(path))
            __builtin_trap();
        const auto slash = path.rfind('/');
        if (slash > 0 && !index.ownsOrHolds(std::string_view(path).substr(0, slash)))
            __builtin_trap();
    }
    return 0;
}
