// libFuzzer target of the Trash helper's reader of a peer's /proc/<pid>/maps (file names in it
// are the peer's to choose): every range it names is "start-end" in hexadecimal.

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& range : quaymark::helper::procMapsExecutableFiles(text)) {
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos || dash == 0 || dash + 1 == range.size()
            || range.find_first_not_of("0123456789abcdef-") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
