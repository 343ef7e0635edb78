// libFuzzer target of the Trash helper's list of a peer's executable mappings (from its
// /proc/<pid>/maps, whose file names are the peer's to choose): each line of the list is the
// start of a line of the text.

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string identities = quaymark::helper::procMapsExecutableIdentities(text);
    std::size_t at = 0;
    while (at < identities.size()) {
        const std::size_t end = identities.find('\n', at);
        if (end == std::string::npos)
            __builtin_trap();
        const std::string_view line(identities.data() + at, end - at);
        if (line.empty() || text.find(line) == std::string_view::npos)
            __builtin_trap();
        at = end + 1;
    }
    return 0;
}
