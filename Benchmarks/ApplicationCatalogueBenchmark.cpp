// The application catalogue over 1,000 desktop entries in a temporary data folder: a full scan
// against reading and stat-ing the same files in the same iterations, the check of an
// unchanged catalogue, and the scan that follows one entry written into the folder.
#include "Support/FloorRatio.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int catalogueBenchmarkEntries = 1000;

struct CatalogueTree {
    CatalogueTree()
    {
        const QString root = dir.filePath(QStringLiteral("applications"));
        QDir().mkpath(root);
        for (int i = 0; i < catalogueBenchmarkEntries; ++i) {
            const QString path = root + QStringLiteral("/org.example.App%1.desktop").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("[Desktop Entry]\nType=Application\nName=Application " + QByteArray::number(i)
                       + "\nName[de]=Anwendung " + QByteArray::number(i) + "\nGenericName=Example Tool\nKeywords=example;tool;number"
                       + QByteArray::number(i) + ";\nCategories=Utility;Development;\nExec=/usr/bin/app" + QByteArray::number(i)
                       + " %U\nIcon=org.example.App" + QByteArray::number(i) + "\nTerminal=false\n");
            paths << QFile::encodeName(path);
        }
        DesktopEntryApplicationCatalogue::Options options;
        options.roots = {root};
        options.locales = {QStringLiteral("en_US"), QStringLiteral("en")};
        catalogue = std::make_unique<DesktopEntryApplicationCatalogue>(options);
    }
    QTemporaryDir dir;
    QList<QByteArray> paths;
    std::unique_ptr<DesktopEntryApplicationCatalogue> catalogue;
};

CatalogueTree& catalogueTree()
{
    static CatalogueTree tree;
    return tree;
}

qint64 readAndStatEveryEntry(const CatalogueTree& tree)
{
    char buffer[4096];
    qint64 bytes = 0;
    for (const QByteArray& path : tree.paths) {
        struct stat facts {};
        stat(path.constData(), &facts);
        const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
            bytes += got;
        close(fd);
    }
    return bytes;
}

void BM_CatalogueReadAndStatBaseline(benchmark::State& state)
{
    CatalogueTree& tree = catalogueTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndStatEveryEntry(tree));
}
BENCHMARK(BM_CatalogueReadAndStatBaseline)->Unit(benchmark::kMillisecond);

void BM_CatalogueFullScan(benchmark::State& state)
{
    CatalogueTree& tree = catalogueTree();
    quaymark::benchmarks::FloorRatio ratio(state);
    for (auto _ : state) {
        ratio.work([&] {
            LaunchpadAppCatalogSnapshot snapshot = ApplicationCatalogScan::scanApplicationCatalog(*tree.catalogue, {});
            ApplicationCatalogScan::sortByName(snapshot.records);
            if (snapshot.records.size() != catalogueBenchmarkEntries)
                state.SkipWithError("the scan missed entries");
            benchmark::DoNotOptimize(snapshot);
        });
        ratio.floor([&] { benchmark::DoNotOptimize(readAndStatEveryEntry(tree)); });
    }
    ratio.report();
}
BENCHMARK(BM_CatalogueFullScan)->Unit(benchmark::kMillisecond);

void BM_CatalogueCheckUnchanged(benchmark::State& state)
{
    CatalogueTree& tree = catalogueTree();
    const LaunchpadAppCatalogSignature previous = ApplicationCatalogScan::catalogSignature(tree.catalogue->entries());
    for (auto _ : state) {
        const LaunchpadAppCatalogSignature current = ApplicationCatalogScan::catalogSignature(tree.catalogue->entries());
        if (!(current == previous))
            state.SkipWithError("the unchanged catalogue compared unequal");
    }
}
BENCHMARK(BM_CatalogueCheckUnchanged)->Unit(benchmark::kMillisecond);

// One entry rewritten in the folder of 1,000 (a package updated, an entry saved), then the scan
// that follows the one before it, sorted as the library publishes it. entries_read: the entries
// whose facts each scan read.
void BM_CatalogueOneEntryWritten(benchmark::State& state)
{
    CatalogueTree& tree = catalogueTree();
    const QString path = QFile::decodeName(tree.paths.at(catalogueBenchmarkEntries / 2));
    std::shared_ptr<const ApplicationCatalogScan::CatalogueFactsMemo> memo =
        ApplicationCatalogScan::scanApplicationCatalog(*tree.catalogue, {}, nullptr).memo;
    qint64 read = 0;
    qint64 round = 0;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("[Desktop Entry]\nType=Application\nName=Rewritten " + QByteArray::number(round)
                       + "\nExec=/usr/bin/rewritten\nIcon=rewritten\n");
            file.flush();
            // A date of its own each round, whatever the file system's time stamp resolution.
            file.setFileTime(base.addSecs(++round), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        ApplicationCatalogScan::FollowingScan scan = ApplicationCatalogScan::scanApplicationCatalog(*tree.catalogue, {}, memo);
        ApplicationCatalogScan::sortByName(scan.snapshot.records);
        if (scan.snapshot.records.size() != catalogueBenchmarkEntries || scan.factsRead != 1)
            state.SkipWithError("the scan did not follow the one entry");
        read += scan.factsRead;
        memo = std::move(scan.memo);
        benchmark::DoNotOptimize(scan);
    }
    state.counters["entries_read"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CatalogueOneEntryWritten)->Unit(benchmark::kMillisecond);

} // namespace
