// libFuzzer target of the /proc/<pid>/status reader of the Trash helper's admission (the name in
// it is the peer's to choose).

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tracer = quaymark::helper::procStatusTracerPid(text);
    if (!tracer)
        return 0;
    // A result comes only from a line of its own, and the same text reads the same.
    if (text.find("TracerPid:") == std::string_view::npos || quaymark::helper::procStatusTracerPid(std::string(text)) != tracer)
        __builtin_trap();
    return 0;
}
