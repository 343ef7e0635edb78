// A tag deleted over a tree of 50,000 files, every one carrying it (the worst case: each walk
// answers full, so the deletion walks again), on real files and a real walk. Counted: the whole
// deletion, and the longest the main thread went without running its 1 ms timer meanwhile.
#include "Support/RequireWork.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Files/WalkingFileNameSearch.hpp"
#include "Foundation/Scheduler.hpp"
#include "Services/Finder/Tags/FinderDrawerTagDeletion.hpp"
#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"
#include "Services/Finder/Tags/FinderTaggedFileSearch.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace quaymark;

namespace {

constexpr int tagDeletionFileCount = 50'000;
constexpr int tagDeletionFilesPerFolder = 500;

void FinderDrawerTagDeletionOverFiles(benchmark::State& state)
{
    // Beside the working folder: a disk-backed file system keeps user attributes.
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("tag-deletion-XXXXXX")));
    QStringList paths;
    for (int i = 0; i < tagDeletionFileCount; ++i) {
        const QString folder = dir.filePath(QStringLiteral("f%1").arg(i / tagDeletionFilesPerFolder));
        if (i % tagDeletionFilesPerFolder == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/file%1.txt").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the files");
            return;
        }
        paths.append(path);
    }
    if (!platform::ExtendedAttributes::write(paths.first(), platform::ExtendedAttributes::tagsName, "probe")) {
        state.SkipWithError("the working folder's file system keeps no user attributes");
        return;
    }
    QtScheduler scheduler;
    FinderTaggedFileSearch search(std::make_shared<platform::WalkingFileNameSearch>(FinderTaggedFileSearch::walkLimits()),
                                  [&dir] { return QStringList{dir.path()}; }, scheduler);
    FinderDrawerTagWriter writer;
    FinderDrawerTagDeletion deletion(search, writer);
    double longestStall = 0;
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& path : paths)
            platform::ExtendedAttributes::write(path, platform::ExtendedAttributes::tagsName, "Keep,Old");
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { longestStall = std::max(longestStall, double(sinceTick.restart())); });
        tick.start();
        bool done = false;
        deletion.remove(QStringLiteral("Old"), {}, [&](int count) {
            written = count;
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
    }
    state.counters["files"] = tagDeletionFileCount;
    state.counters["written"] = written;
    state.counters["longestMainThreadStallMs"] = longestStall;
    quaymark::benchmarks::requireCount(state, written, tagDeletionFileCount, "files that lost the tag");
}

} // namespace

BENCHMARK(FinderDrawerTagDeletionOverFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
