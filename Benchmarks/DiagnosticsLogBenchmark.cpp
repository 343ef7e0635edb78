// Logging cost as a component sees it: INFO lines holding an address and a path, redacted,
// stamped and kept by the store (file writes coalesce on the store's own queue).
#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>

using namespace quaymark;

namespace {

constexpr int linesPerRun = 100000;

// The program's shared store, in the run's temporary state folder; its file is read first, as at
// launch, and what is still pending is written when the run ends.
struct Fixture {
    Fixture() { QuaymarkDiagnostics::prepare(); }
    ~Fixture() { QuaymarkDiagnostics::flush(); }
};

Fixture* fixture = nullptr;
std::atomic<int> nextLine{0};

void logLines(int count)
{
    for (int i = 0; i < count; ++i) {
        const int n = nextLine.fetch_add(1, std::memory_order_relaxed);
        QuaymarkDiagnostics::info(QStringLiteral("open_url url=https://example.com/docs/%1?ref=panel path=/Users/ada/Documents/report-%1.pdf result=ok")
                                      .arg(n));
    }
}

// 100,000 lines in total per iteration, split over the benchmark's threads.
void BM_Log100kInfoLines(benchmark::State& state)
{
    if (state.thread_index() == 0)
        fixture = new Fixture();
    const int share = linesPerRun / state.threads();
    for (auto _ : state)
        logLines(share);
    state.SetItemsProcessed(state.iterations() * share);
    if (state.thread_index() == 0) {
        delete fixture;
        fixture = nullptr;
    }
}

BENCHMARK(BM_Log100kInfoLines)->Threads(1)->Threads(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
