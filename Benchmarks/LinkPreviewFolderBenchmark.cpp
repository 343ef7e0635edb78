// A link preview of a folder of 10,000 entries (its six newest items) against plain readdir and
// stat of the same folder in the same run. Goal: the preview within 1.5 times the plain read.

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

void BM_LinkPreviewFolder(benchmark::State& state)
{
    const QString path = previewedFolder().root.path();
    for (auto _ : state) {
        const LinkPreviewContent content = LinkShortcutPreviewStore::readContent(path);
        benchmark::DoNotOptimize(content.urls.size());
        if (content.urls.size() != LinkShortcutPreviewStore::maximumItems)
            state.SkipWithError("not six items");
    }
    state.SetItemsProcessed(state.iterations() * kLinkPreviewEntries);
}
BENCHMARK(BM_LinkPreviewFolder)->Unit(benchmark::kMillisecond);

// The floor: readdir and stat of each entry, the names and dates kept.
void BM_LinkPreviewPlainReaddirStat(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(previewedFolder().root.path());
    for (auto _ : state) {
        QList<std::pair<QString, qint64>> entries;
        DIR* folder = ::opendir(path.constData());
        if (!folder) {
            state.SkipWithError("folder not opened");
            break;
        }
        while (const dirent* record = ::readdir(folder)) {
            if (record->d_name[0] == '.')
                continue;
            struct stat info {};
            const QByteArray full = path + '/' + record->d_name;
            if (::lstat(full.constData(), &info) == 0)
                entries.append({QFile::decodeName(record->d_name), qint64(info.st_mtime)});
        }
        ::closedir(folder);
        benchmark::DoNotOptimize(entries.size());
    }
    state.SetItemsProcessed(state.iterations() * kLinkPreviewEntries);
}
BENCHMARK(BM_LinkPreviewPlainReaddirStat)->Unit(benchmark::kMillisecond);

} // namespace
