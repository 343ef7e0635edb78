#pragma once

#include <functional>
#include <optional>

namespace quaymark::testing {

// A condition for a wait that polls: true once `read` has given the same value `rounds` times in
// a row (a window come to rest, a panel whose slide ended).
template <typename Read>
std::function<bool()> unchangedFor(int rounds, Read read)
{
    using Value = decltype(read());
    return [rounds, read = std::move(read), last = std::optional<Value>(), still = 0]() mutable {
        Value now = read();
        still = last && *last == now ? still + 1 : 0;
        last = std::move(now);
        return still >= rounds;
    };
}

} // namespace quaymark::testing
