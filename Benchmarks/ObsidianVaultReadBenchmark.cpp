// An Obsidian vault of 10,000 entries (100 folders of 99 notes): the sidebar tree and the newest
// notes, each read on a serial queue as the reader runs them, beside a plain readdir + stat walk of
// the same folder in the same iterations.

#include "Support/FloorRatio.hpp"
#include "Support/RequireWork.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Notes/Obsidian/ObsidianRecentNotes.hpp"
#include "Services/Notes/Obsidian/ObsidianVaultTree.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace quaymark;

namespace {

struct BenchVault {
    QTemporaryDir dir;
    QString path;
    BenchVault()
    {
        path = dir.filePath(QStringLiteral("vault"));
        for (int folder = 0; folder < 100; ++folder) {
            const QString sub = path + QStringLiteral("/Folder %1").arg(folder);
            QDir().mkpath(sub);
            for (int note = 0; note < 99; ++note) {
                QFile file(sub + QStringLiteral("/Note %1.md").arg(note));
                if (file.open(QIODevice::WriteOnly))
                    file.write("# Note\ntext\n");
            }
        }
    }
};

BenchVault& benchVault()
{
    static BenchVault vault;
    return vault;
}

// Every entry listed and stat'ed once, depth first.
int readdirAndStat(const std::string& root)
{
    int entries = 0;
    std::vector<std::string> folders{root};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        DIR* directory = ::opendir(folder.c_str());
        if (!directory)
            continue;
        while (const dirent* item = ::readdir(directory)) {
            if (item->d_name[0] == '.')
                continue;
            struct stat values {};
            if (::fstatat(::dirfd(directory), item->d_name, &values, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            ++entries;
            if (S_ISDIR(values.st_mode))
                folders.push_back(folder + '/' + item->d_name);
        }
        ::closedir(directory);
    }
    return entries;
}

template <typename Job>
auto onQueue(SerialQueue& queue, Job job)
{
    auto future = queue.submit(std::move(job));
    future.waitForFinished();
    return future.result();
}

const NotionSidebarSource benchSource{1, std::nullopt, QStringLiteral("obsidian"), QString()};

void ObsidianBaselineReaddirStat(benchmark::State& state)
{
    const std::string root = QFile::encodeName(benchVault().path).toStdString();
    SerialQueue queue(QStringLiteral("Quaymark.ObsidianBench"));
    for (auto _ : state)
        benchmark::DoNotOptimize(onQueue(queue, [&] { return readdirAndStat(root); }));
    state.counters["entries"] = readdirAndStat(root);
}

void ObsidianVaultTreeRead(benchmark::State& state)
{
    const QString vault = benchVault().path;
    const std::string root = QFile::encodeName(vault).toStdString();
    SerialQueue queue(QStringLiteral("Quaymark.ObsidianBench"));
    quaymark::benchmarks::FloorRatio ratio(state);
    int entries = 0;
    for (auto _ : state) {
        const ObsidianVaultTree::Groups groups =
            ratio.work([&] { return onQueue(queue, [&] { return ObsidianVaultTree::sidebarGroups(vault, benchSource); }); });
        entries = groups.groups.isEmpty() ? 0 : int(groups.groups.last().entries.size());
        benchmark::DoNotOptimize(ratio.floor([&] { return onQueue(queue, [&] { return readdirAndStat(root); }); }));
    }
    if (quaymark::benchmarks::requireSome(state, entries, "the tree listed nothing"))
        ratio.report();
    state.counters["entries"] = entries;
}

void ObsidianRecentNotesRead(benchmark::State& state)
{
    const QString vault = benchVault().path;
    const std::string root = QFile::encodeName(vault).toStdString();
    SerialQueue queue(QStringLiteral("Quaymark.ObsidianBench"));
    ObsidianRecentNotes::Limits limits;
    limits.budget = std::chrono::seconds(30);
    quaymark::benchmarks::FloorRatio ratio(state);
    int entries = 0;
    for (auto _ : state) {
        const ObsidianRecentNotes::Groups groups = ratio.work(
            [&] { return onQueue(queue, [&] { return ObsidianRecentNotes::recentGroups(vault, benchSource, limits, nullptr); }); });
        entries = groups.groups.isEmpty() ? 0 : int(groups.groups.first().entries.size());
        benchmark::DoNotOptimize(ratio.floor([&] { return onQueue(queue, [&] { return readdirAndStat(root); }); }));
    }
    if (quaymark::benchmarks::requireSome(state, entries, "no recent note was read"))
        ratio.report();
    state.counters["entries"] = entries;
}

} // namespace

BENCHMARK(ObsidianBaselineReaddirStat)->Unit(benchmark::kMillisecond);
BENCHMARK(ObsidianVaultTreeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ObsidianRecentNotesRead)->Unit(benchmark::kMillisecond);
