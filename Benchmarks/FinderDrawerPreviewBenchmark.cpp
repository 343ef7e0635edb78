// The Finder drawer's inspector: the total size of a selected folder of 10,000 files in 100
// subfolders, walked on the calling thread as the pool does, and the pane drawn anew for one
// selected file at the drawer's preview width, from the selection to a laid-out pane.

#include "Services/Finder/Operations/FinderDrawerSelectionSizeCalculator.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

struct PreviewTree {
    QTemporaryDir root;
    QUrl folder;

    PreviewTree()
    {
        QDir top(root.path());
        top.mkpath(QStringLiteral("tree"));
        for (int d = 0; d < 100; ++d) {
            const QString sub = QStringLiteral("tree/%1").arg(d);
            top.mkpath(sub);
            for (int f = 0; f < 100; ++f) {
                QFile file(top.filePath(sub + QStringLiteral("/%1.txt").arg(f)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray(f + 1, 'x'));
            }
        }
        folder = QUrl::fromLocalFile(top.filePath(QStringLiteral("tree")));
    }
};

void FinderDrawerSelectionSizeOfTenThousandFiles(benchmark::State& state)
{
    static PreviewTree tree;
    for (auto _ : state) {
        const FinderDrawerSelectionSizeResult result = FinderDrawerSelectionSizeCalculator::totalSize({tree.folder});
        if (result.byteCount != 100 * 5050)
            state.SkipWithError("wrong total");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(FinderDrawerSelectionSizeOfTenThousandFiles)->Unit(benchmark::kMillisecond);

void FinderDrawerPreviewPaneSingleItem(benchmark::State& state)
{
    ManualScheduler scheduler;
    FinderDrawerPreviewPaneState::Environment environment;
    environment.scheduler = &scheduler;
    environment.baseSnapshot = [](const FinderDrawerPreviewItem& item) {
        return FinderDrawerMetadataService::baseSnapshot(item.url, item.name, item.tagNames, {});
    };
    FinderDrawerPreviewPane pane({}, std::move(environment));
    pane.resize(310, 800);
    pane.show();
    int round = 0;
    for (auto _ : state) {
        const QString path = QStringLiteral("/nowhere/Projects/plan %1.md").arg(round++);
        pane.setSelection(FinderDrawerSelection::single(
            {.id = path, .name = QFileInfo(path).fileName(), .url = QUrl::fromLocalFile(path), .kind = QStringLiteral("Markdown"), .fileSize = 120}));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}
BENCHMARK(FinderDrawerPreviewPaneSingleItem)->Unit(benchmark::kMillisecond);

} // namespace
