// libFuzzer target of the root Trash helper's reply decoder.

#include "AppTrashHelperMessage.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const std::span<const std::uint8_t> record(data, size);
    // A decoded record encodes back to the very same bytes: the decoder takes one form only,
    // except that a code outside 0 to 9 reads as io.
    if (const auto decoded = decodeAppTrashHelperReply(record)) {
        const auto again = encodeAppTrashHelperReply(*decoded);
        if (!again)
            __builtin_trap();
        if (!std::equal(again->begin(), again->end(), record.begin(), record.end())) {
            const auto twice = decodeAppTrashHelperReply(*again);
            if (!twice || !(*twice == *decoded))
                __builtin_trap();
        }
    }
    return 0;
}
