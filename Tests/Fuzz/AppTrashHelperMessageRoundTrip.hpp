#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace quaymark::fuzzing {

// A decoded record encodes back to the very same bytes: the decoder takes one form only, except
// that a reply code outside 0 to 9 reads as io, whose record then decodes to the same message.
template <typename Decode, typename Encode>
void checkMessageRoundTrip(std::span<const std::uint8_t> record, Decode decode, Encode encode)
{
    const auto decoded = decode(record);
    if (!decoded)
        return;
    const auto again = encode(*decoded);
    if (!again)
        __builtin_trap();
    if (!std::equal(again->begin(), again->end(), record.begin(), record.end())) {
        const auto twice = decode(std::span<const std::uint8_t>(*again));
        if (!twice || !(*twice == *decoded))
            __builtin_trap();
    }
}

} // namespace quaymark::fuzzing
