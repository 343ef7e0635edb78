// libFuzzer target of the /proc/<pid>/status group readers of the Trash helper's peer check (the
// name in it is the peer's to choose).

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto groups = quaymark::helper::procStatusGroups(text);
    const auto gids = quaymark::helper::procStatusGids(text);
    // A result comes only from a line of its own, bounded as the kernel's, and the same text reads the same.
    if (groups && (text.find("Groups:") == std::string_view::npos || groups->size() > 65536))
        __builtin_trap();
    if (gids && text.find("Gid:") == std::string_view::npos)
        __builtin_trap();
    if (quaymark::helper::procStatusGroups(std::string(text)) != groups || quaymark::helper::procStatusGids(std::string(text)) != gids)
        __builtin_trap();
    return 0;
}
