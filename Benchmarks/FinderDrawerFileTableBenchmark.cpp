// The Finder drawer's file table with 10,000 items in a 300 x 600 list, offscreen with the real
// widget: the rows built from two titled sections and the first page painted, and one scrolled page
// painted. Icons come from the theme's cache after the first page.
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListCoordinator.hpp"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

using namespace quaymark;

namespace {

QList<FinderDrawerFileSection> fileTableSections()
{
    static const char* const kinds[] = {"txt", "png", "pdf", "md", "zip", "mp3"};
    QList<FinderDrawerFileSection> sections{{QStringLiteral("folders"), QStringLiteral("Folders"), {}},
                                            {QStringLiteral("files"), QStringLiteral("Files"), {}}};
    for (int i = 0; i < 10000; ++i) {
        FinderDrawerFileItem item;
        const bool folder = i < 500;
        item.name = folder ? QStringLiteral("Folder %1").arg(i)
                           : QStringLiteral("Document number %1.%2").arg(i).arg(QLatin1String(kinds[i % 6]));
        item.id = QStringLiteral("/bench/") + item.name;
        item.url = QUrl::fromLocalFile(item.id);
        item.isDirectory = folder;
        item.tagNames = i % 7 == 0 ? QStringList{QStringLiteral("Red")} : QStringList{};
        item.labelNumber = i % 7 == 0 ? 6 : 0;
        sections[folder ? 0 : 1].items.append(item);
    }
    return sections;
}

void paintTable(FinderDrawerTableView* table, QImage& target)
{
    table->viewport()->render(&target);
}

void BM_FinderDrawerFileTableBuildAndFirstPaint(benchmark::State& state)
{
    const QList<FinderDrawerFileSection> sections = fileTableSections();
    ManualScheduler scheduler;
    QImage target(300, 600, QImage::Format_ARGB32_Premultiplied);
    int folder = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        host.resize(300, 600);
        auto* coordinator = new FinderDrawerFileListCoordinator(&scheduler, &host);
        coordinator->tableView()->resize(300, 600);
        FinderDrawerFileListView view;
        view.sections = sections;
        view.currentFolderID = QStringLiteral("/bench/%1").arg(folder++);
        view.callbacks.labelNumbersForTags = [](const QStringList& tags, int label) {
            return tags.isEmpty() ? QList<int>{} : QList<int>{label};
        };
        state.ResumeTiming();
        coordinator->update(std::move(view));
        paintTable(coordinator->tableView(), target);
        state.PauseTiming();
        benchmark::DoNotOptimize(target.constBits());
        state.ResumeTiming();
    }
    state.counters["rows"] = 10002;
}
BENCHMARK(BM_FinderDrawerFileTableBuildAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_FinderDrawerFileTableScrolledPage(benchmark::State& state)
{
    ManualScheduler scheduler;
    QWidget host;
    host.resize(300, 600);
    auto* coordinator = new FinderDrawerFileListCoordinator(&scheduler, &host);
    FinderDrawerTableView* table = coordinator->tableView();
    table->resize(300, 600);
    FinderDrawerFileListView view;
    view.sections = fileTableSections();
    view.currentFolderID = QStringLiteral("/bench");
    view.selectedItemIDs = {QStringLiteral("/bench/Document number 4000.txt"), QStringLiteral("/bench/Document number 4001.png")};
    coordinator->update(std::move(view));
    QImage target(300, 600, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = table->verticalScrollBar();
    int page = 0;
    for (auto _ : state) {
        bar->setValue((page++ * 600 + 111000) % bar->maximum());
        paintTable(table, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["height"] = table->contentHeight();
}
BENCHMARK(BM_FinderDrawerFileTableScrolledPage)->Unit(benchmark::kMillisecond);

} // namespace
