// The running-thread scan of one Dived rollout file after the app appended one line: the cached
// task state is moved forward by reading only the appended bytes. The rollout holds 4 MiB of
// history, so a full scan from its end would be far slower.

#include "Services/Conversations/Dived/DivedSidebarService.hpp"
#include "Services/Conversations/Dived/DivedThreadCaches.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

const QByteArray historyLine =
    R"({"timestamp":"2026-03-01T10:00:00.000Z","type":"response_item","payload":{"role":"assistant","content":")"
    + QByteArray(900, 'h') + "\"}}\n";
const QByteArray startedLine =
    R"({"timestamp":"2026-03-01T10:00:00.000Z","type":"event_msg","payload":{"type":"task_started","started_at":1772359200}})" "\n";

void BM_DivedIncrementalRescan(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("rollout.jsonl");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(startedLine);
        while (file.size() < 4 * 1024 * 1024)
            file.write(historyLine);
    }
    dived::DivedRolloutTaskStateCache cache;
    const auto parse = &DivedSidebarService::rolloutTaskEvent;
    cache.lastTaskEvent(path, parse); // the first full scan
    QFile appender(path);
    appender.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    for (auto _ : state) {
        state.PauseTiming();
        appender.write(historyLine);
        state.ResumeTiming();
        const auto event = cache.lastTaskEvent(path, parse);
        benchmark::DoNotOptimize(event);
        if (!event)
            state.SkipWithError("the open task was lost");
    }
}

} // namespace

BENCHMARK(BM_DivedIncrementalRescan)->Unit(benchmark::kMicrosecond)->Iterations(2000);
