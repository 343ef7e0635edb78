// libFuzzer target of the /proc/<pid>/stat reader of the Trash helper's admission (the command
// name in it is the peer's to choose).

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto startTime = quaymark::helper::procStatStartTime(text);
    if (!startTime)
        return 0;
    // A result comes only from digits after the last ')', and the same text reads the same.
    if (text.rfind(')') == std::string_view::npos || quaymark::helper::procStatStartTime(std::string(text)) != startTime)
        __builtin_trap();
    return 0;
}
