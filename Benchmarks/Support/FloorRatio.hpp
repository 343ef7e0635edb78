// A ratio goal measured beside the work: each iteration runs the work (timed by the benchmark)
// and its floor, the least the same work can cost (timed with the benchmark's clock paused), so
// both see the same machine. The counter "ratio" is the work's time over the floor's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <utility>

namespace quaymark::benchmarks {

class FloorRatio {
public:
    explicit FloorRatio(benchmark::State& state)
        : m_state(state)
    {
    }

    // Runs the work inside the timed part of the iteration; gives back what it returns.
    template <class Work>
    decltype(auto) work(Work&& work)
    {
        return timed(m_work, std::forward<Work>(work));
    }

    // Runs the floor with the benchmark's timing paused.
    template <class Floor>
    decltype(auto) floor(Floor&& floor)
    {
        m_state.PauseTiming();
        struct Resume {
            benchmark::State& state;
            ~Resume() { state.ResumeTiming(); }
        } resume{m_state};
        return timed(m_floor, std::forward<Floor>(floor));
    }

    // The ratio and both times per iteration; without a floor measured the benchmark fails.
    void report(const char* name = "ratio")
    {
        if (m_floor.count() <= 0 || m_work.count() <= 0) {
            m_state.SkipWithError("no floor or no work was measured beside the ratio");
            return;
        }
        const double iterations = double(std::max<benchmark::IterationCount>(m_state.iterations(), 1));
        m_state.counters[name] = double(m_work.count()) / double(m_floor.count());
        m_state.counters["work_ms"] = double(m_work.count()) / 1e6 / iterations;
        m_state.counters["floor_ms"] = double(m_floor.count()) / 1e6 / iterations;
    }

private:
    template <class Function>
    decltype(auto) timed(std::chrono::nanoseconds& total, Function&& function)
    {
        const auto start = std::chrono::steady_clock::now();
        struct Add {
            std::chrono::nanoseconds& total;
            std::chrono::steady_clock::time_point start;
            ~Add() { total += std::chrono::steady_clock::now() - start; }
        } add{total, start};
        return std::forward<Function>(function)();
    }

    benchmark::State& m_state;
    std::chrono::nanoseconds m_work{0};
    std::chrono::nanoseconds m_floor{0};
};

} // namespace quaymark::benchmarks
