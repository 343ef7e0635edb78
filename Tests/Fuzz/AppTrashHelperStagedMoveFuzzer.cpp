// libFuzzer target of the Trash helper's record of a staged move, read back at its start.

#include "AppTrashHelperStagedMoves.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto move = quaymark::decodeAppTrashHelperStagedMove(bytes);
    if (!move)
        return 0;
    // What is read names only absolute folders and plain names, and writes back to the same bytes.
    if (!move->place.starts_with('/') || !move->parent.starts_with('/') || move->leaf.find('/') != std::string::npos
        || move->candidate.find('/') != std::string::npos)
        __builtin_trap();
    const auto again = quaymark::decodeAppTrashHelperStagedMove(quaymark::encodeAppTrashHelperStagedMove(*move));
    if (!again || quaymark::encodeAppTrashHelperStagedMove(*again) != quaymark::encodeAppTrashHelperStagedMove(*move))
        __builtin_trap();
    return 0;
}
