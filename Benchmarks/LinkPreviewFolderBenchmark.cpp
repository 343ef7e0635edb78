// A link preview of a folder of 10,000 entries (its six newest items) against plain readdir and
// stat of the same folder in the same iterations.

#include "Support/FloorRatio.hpp"
#include "Support/PlainReaddirStat.hpp"
#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>

using namespace quaymark;

namespace {

constexpr int kLinkPreviewEntries = 10000;

struct PreviewedFolder {
    QTemporaryDir root;
    PreviewedFolder()
    {
        for (int i = 0; i < kLinkPreviewEntries; ++i) {
            QFile file(root.filePath(QStringLiteral("Item %1.txt").arg(i)));
            if (file.open(QIODevice::WriteOnly))
                file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000 + (i * 7919) % 100000, Qt::UTC),
                                 QFileDevice::FileModificationTime);
        }
    }
};

PreviewedFolder& previewedFolder()
{
    static PreviewedFolder folder;
    return folder;
}

// The floor: readdir and stat of each entry, the names and dates kept; the entries read, or -1.
qsizetype plainReaddirStat(const QByteArray& path)
{
    return benchmarks::plainReaddirStat(path, [](const struct stat& info) { return static_cast<qint64>(info.st_mtime); });
}

void BM_LinkPreviewFolder(benchmark::State& state)
{
    const QString path = previewedFolder().root.path();
    const QByteArray bytes = QFile::encodeName(path);
    quaymark::benchmarks::FloorRatio ratio(state);
    for (auto _ : state) {
        const LinkPreviewContent content = ratio.work([&] { return LinkShortcutPreviewStore::readContent(path); });
        benchmark::DoNotOptimize(content.urls.size());
        if (content.urls.size() != LinkShortcutPreviewStore::maximumItems)
            state.SkipWithError("not six items");
        if (ratio.floor([&] { return plainReaddirStat(bytes); }) != kLinkPreviewEntries)
            state.SkipWithError("the floor did not read every entry");
    }
    ratio.report();
    state.SetItemsProcessed(state.iterations() * kLinkPreviewEntries);
}
BENCHMARK(BM_LinkPreviewFolder)->Unit(benchmark::kMillisecond);

void BM_LinkPreviewPlainReaddirStat(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(previewedFolder().root.path());
    for (auto _ : state) {
        if (plainReaddirStat(path) != kLinkPreviewEntries)
            state.SkipWithError("the floor did not read every entry");
    }
    state.SetItemsProcessed(state.iterations() * kLinkPreviewEntries);
}
BENCHMARK(BM_LinkPreviewPlainReaddirStat)->Unit(benchmark::kMillisecond);

} // namespace
