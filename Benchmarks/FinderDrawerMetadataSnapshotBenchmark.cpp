// The Finder drawer inspector's full metadata snapshot of one file (a 64 KiB Markdown text with its
// line, word and encoding counts and its download source): built cold and served from the cache for
// an unchanged file, each awaited from the caller's thread until the result is back there.

#include "Services/Finder/FinderDrawerMetadataService.hpp"

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

struct SampleFile {
    QTemporaryDir root;
    QUrl url;

    SampleFile()
    {
        const QString path = root.filePath(QStringLiteral("Notes.md"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QByteArray line("Some words of a line in a Markdown file, a little longer than most.\n");
            for (qint64 written = 0; written < 64 * 1024; written += line.size())
                file.write(line);
        }
        url = QUrl::fromLocalFile(path);
    }
};

SampleFile& sample()
{
    static SampleFile file;
    return file;
}

void FinderDrawerMetadataSnapshotCold(benchmark::State& state)
{
    FinderDrawerMetadataService service;
    const QUrl url = sample().url;
    for (auto _ : state) {
        service.defaultApplicationsChanged();
        auto result = QCoro::waitFor(service.snapshot(url));
        if (!result)
            state.SkipWithError("snapshot failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(FinderDrawerMetadataSnapshotCold)->Unit(benchmark::kMillisecond);

void FinderDrawerMetadataSnapshotCached(benchmark::State& state)
{
    FinderDrawerMetadataService service;
    const QUrl url = sample().url;
    if (!QCoro::waitFor(service.snapshot(url)))
        state.SkipWithError("snapshot failed");
    for (auto _ : state) {
        auto result = QCoro::waitFor(service.snapshot(url));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(FinderDrawerMetadataSnapshotCached)->Unit(benchmark::kMicrosecond);

} // namespace
