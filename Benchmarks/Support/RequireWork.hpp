// A benchmark whose work did not happen (an empty listing, nothing found, nothing painted) has no
// figure worth printing: these fail it with the reason instead.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace quaymark::benchmarks {

// Fails the benchmark unless the work happened; returns whether it did.
inline bool requireWork(benchmark::State& state, bool happened, const char* what)
{
    if (!happened)
        state.SkipWithError(what);
    return happened;
}

// Fails the benchmark unless the work gave exactly the count expected.
template <class Count, class Expected>
bool requireCount(benchmark::State& state, Count count, Expected expected, const char* what)
{
    if (count == static_cast<Count>(expected))
        return true;
    const std::string message = std::string(what) + ": " + std::to_string(count) + " instead of " + std::to_string(expected);
    state.SkipWithError(message.c_str());
    return false;
}

// Fails the benchmark unless the work gave at least one result.
template <class Count>
bool requireSome(benchmark::State& state, Count count, const char* what)
{
    return requireWork(state, count > 0, what);
}

} // namespace quaymark::benchmarks
