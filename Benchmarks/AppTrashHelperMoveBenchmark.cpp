// One move of the root Trash helper's service: the checks, the descriptor walk, the Trash
// information and the exclusive rename of a small application folder.

#include "QuaymarkAppTrashHelperCore/AppTrashHelperTestFolder.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

namespace {

constexpr int movesPerRun = 2000;

void BM_HelperServiceMove(benchmark::State& state)
{
    HelperTestFolder folder;
    for (int index = 0; index < movesPerRun; ++index) {
        const std::string item = "/home/u/.config/App " + std::to_string(index);
        folder.makeFile(item + "/bin/app", "#!");
        folder.makeFile(item + "/share/app.desktop", "[Desktop Entry]");
    }
    auto service = folder.service();
    int index = 0;
    for (auto _ : state) {
        const auto result = service.moveToTrash("/home/u/.config/App " + std::to_string(index++));
        if (!result.success)
            state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HelperServiceMove)->Iterations(movesPerRun)->Unit(benchmark::kMicrosecond);

} // namespace
