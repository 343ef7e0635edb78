// Listing a folder of 10,000 entries as Finder drawer items (readdir, statx, the tag attribute, the
// kind, folders first and numeric name order) against plain readdir and stat of the same folder in
// the same iterations.

#include "Support/FloorRatio.hpp"
#include "Support/PlainReaddirStat.hpp"
#include "Services/Finder/FinderFolderListing.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>

using namespace quaymark;

namespace {

constexpr int kListingBenchmarkEntries = 10000;

struct ListedFolder {
    QTemporaryDir root;

    ListedFolder()
    {
        const char* extensions[] = {"txt", "jpg", "pdf", "md", "png"};
        for (int i = 0; i < kListingBenchmarkEntries; ++i) {
            const QString name = root.filePath(QStringLiteral("Item %1.%2").arg(i).arg(QLatin1String(extensions[i % 5])));
            if (i % 100 == 0) {
                QDir().mkpath(root.filePath(QStringLiteral("Folder %1").arg(i)));
                continue;
            }
            QFile file(name);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
};

ListedFolder& listedFolder()
{
    static ListedFolder folder;
    return folder;
}

// The floor: readdir and stat of each entry, the names and sizes kept; the entries read, or -1.
qsizetype plainReaddirStat(const QByteArray& path)
{
    return benchmarks::plainReaddirStat(path, [](const struct stat& info) { return static_cast<qint64>(info.st_size); });
}

void BM_FinderFolderListing(benchmark::State& state)
{
    const QString path = listedFolder().root.path();
    const QByteArray bytes = QFile::encodeName(path);
    quaymark::benchmarks::FloorRatio ratio(state);
    for (auto _ : state) {
        const QList<FinderDrawerFileItem> items = ratio.work([&] { return FinderFolderListing::contents(path, false, kListingBenchmarkEntries); });
        benchmark::DoNotOptimize(items.size());
        if (items.size() != kListingBenchmarkEntries)
            state.SkipWithError("not every entry listed");
        if (ratio.floor([&] { return plainReaddirStat(bytes); }) != kListingBenchmarkEntries)
            state.SkipWithError("the floor did not read every entry");
    }
    ratio.report();
    state.SetItemsProcessed(state.iterations() * kListingBenchmarkEntries);
}
BENCHMARK(BM_FinderFolderListing)->Unit(benchmark::kMillisecond);

void BM_PlainReaddirStat(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(listedFolder().root.path());
    for (auto _ : state) {
        if (plainReaddirStat(path) != kListingBenchmarkEntries)
            state.SkipWithError("the floor did not read every entry");
    }
    state.SetItemsProcessed(state.iterations() * kListingBenchmarkEntries);
}
BENCHMARK(BM_PlainReaddirStat)->Unit(benchmark::kMillisecond);

} // namespace
