// libFuzzer target of the Trash helper's reader of a peer's environment (/proc/<pid>/environ,
// the peer's to write): whatever the pieces it comes in, it finds the same loader variable.

#include "HelperPeerAdmission.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quaymark::helper::HelperEnvironmentScanner whole;
    whole.feed(text);
    whole.feed(std::string_view("\0", 1));
    quaymark::helper::HelperEnvironmentScanner pieces;
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 7;
    for (std::size_t at = 0; at < size; at += step)
        pieces.feed(text.substr(at, step));
    pieces.feed(std::string_view("\0", 1));
    if (whole.loaderVariable() != pieces.loaderVariable())
        __builtin_trap();
    if (!whole.loaderVariable().empty() && text.find(whole.loaderVariable() + "=") == std::string_view::npos)
        __builtin_trap();
    return 0;
}
