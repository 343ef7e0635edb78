// libFuzzer target of the index of the package manager's files: a list's lines, and
// dpkg-query's answer (" /path" lines) given in two pieces cut anywhere.

#include "DpkgFileListIndex.hpp"
#include "DpkgFileListReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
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
    quaymark::DpkgFileListIndex answered;
    std::string pending;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    if (quaymark::DpkgFileListReader::addAnswer(answered, pending, text.substr(0, cut)))
        (void)quaymark::DpkgFileListReader::addAnswer(answered, pending, text.substr(cut));
    if (pending.find('\n') != std::string::npos)
        __builtin_trap();
    answered.finish();
    return 0;
}
