// libFuzzer target of the root Trash helper's frame decoder (requests and replies).

#include "AppTrashHelperFrame.hpp"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const std::span<const std::uint8_t> frame(data, size);
    // A decoded frame encodes back to the very same bytes: the decoder takes one form only.
    if (const auto request = decodeAppTrashHelperRequest(frame)) {
        const auto again = encodeAppTrashHelperRequest(*request);
        if (!again || !std::equal(again->begin(), again->end(), frame.begin(), frame.end()))
            __builtin_trap();
    }
    if (const auto reply = decodeAppTrashHelperReply(frame)) {
        const auto again = encodeAppTrashHelperReply(*reply);
        if (!again || !std::equal(again->begin(), again->end(), frame.begin(), frame.end()))
            __builtin_trap();
    }
    return 0;
}
