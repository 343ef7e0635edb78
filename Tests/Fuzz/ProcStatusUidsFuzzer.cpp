// libFuzzer target of the /proc/<pid>/status uid reader of the Trash helper's re-check (the name
// in it is the peer's to choose).

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto uids = quaymark::helper::procStatusUids(text);
    if (!uids)
        return 0;
    // A result comes only from a line of its own, and the same text reads the same.
    if (text.find("Uid:") == std::string_view::npos || quaymark::helper::procStatusUids(std::string(text)) != uids)
        __builtin_trap();
    return 0;
}
