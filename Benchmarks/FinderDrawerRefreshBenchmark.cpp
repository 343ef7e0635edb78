// The Finder drawer's refresh with five tiled columns of 2,000 items each: the part applied on the
// main thread (folders replaced, order pruned, navigation pruned, focus checked), and one folder's
// listing put in its place with the selection picked again.
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/FinderDrawerView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

constexpr int refreshColumnCount = 5;
constexpr int refreshItemsPerColumn = 2000;

QList<FinderDrawerFolder> refreshFixtureFolders()
{
    QList<FinderDrawerFolder> roots;
    for (int r = 0; r < refreshColumnCount; ++r) {
        FinderDrawerFolder root;
        root.id = QStringLiteral("/bench/column%1").arg(r);
        root.url = QUrl::fromLocalFile(root.id);
        root.name = root.url.fileName();
        for (int i = 0; i < refreshItemsPerColumn; ++i) {
            FinderDrawerFileItem item;
            item.id = root.id + QStringLiteral("/file %1.txt").arg(i);
            item.url = QUrl::fromLocalFile(item.id);
            item.name = item.url.fileName();
            root.items.append(item);
        }
        roots.append(root);
    }
    return roots;
}

// From the background phase's end to the result applied: what the main thread pays.
void FinderDrawerRefreshApply(benchmark::State& state)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    FinderDrawerView view(&store, &scheduler);
    view.foldersAreTiled = true;
    view.hasCustomSidebarOrder = true;
    const QList<FinderDrawerFolder> loaded = refreshFixtureFolders();
    std::function<void()> finish;
    view.refreshSeams.runInBackground = [&finish](std::function<void()> work) { finish = std::move(work); };
    view.refreshSeams.readRootFolders = [&loaded](bool, const QStringList&, const QStringList&, bool) { return loaded; };
    view.refreshSeams.readRecentAccessText = [] { return QString(); };
    view.refreshSeams.readRecentAccessSuppressionText = [] { return QString(); };
    view.refreshSeams.writeRecentAccessText = [](const QString&) {};
    for (auto _ : state) {
        state.PauseTiming();
        view.refresh(false);
        finish(); // the background phase, off the clock
        state.ResumeTiming();
        QCoreApplication::processEvents(); // the apply phase on the main thread
    }
    benchmark::DoNotOptimize(view.folders.size());
    state.counters["items"] = refreshColumnCount * refreshItemsPerColumn;
    state.counters["applied"] = view.isLoading ? 0 : 1;
}

// The same, with the drawer's columns on screen: a result that differs (one name changed in
// turn) builds them again; an unchanged one leaves them.
void FinderDrawerRefreshApplyWithColumns(benchmark::State& state)
{
    const bool changes = state.range(0) != 0;
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    auto* view = new FinderDrawerView(&store, &scheduler);
    FinderDrawerViewWidget widget(view);
    view->setParent(&widget);
    QList<FinderDrawerFolder> loaded = refreshFixtureFolders();
    std::function<void()> finish;
    view->refreshSeams.runInBackground = [&finish](std::function<void()> work) { finish = std::move(work); };
    view->refreshSeams.readRootFolders = [&loaded](bool, const QStringList&, const QStringList&, bool) { return loaded; };
    view->refreshSeams.readRecentAccessText = [] { return QString(); };
    view->refreshSeams.readRecentAccessSuppressionText = [] { return QString(); };
    view->refreshSeams.writeRecentAccessText = [](const QString&) {};
    view->folders = loaded;
    view->unfoldFinder();
    view->finishUnfolding();
    widget.resize(1200, 900);
    widget.show();
    QCoreApplication::processEvents();
    qsizetype turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changes)
            loaded[0].items[0].name = QStringLiteral("renamed %1").arg(++turn);
        view->refresh(false);
        QCoreApplication::processEvents();
        finish();
        state.ResumeTiming();
        QCoreApplication::processEvents(); // applied, then the columns built again
        QCoreApplication::processEvents();
    }
    state.counters["items"] = refreshColumnCount * refreshItemsPerColumn;
    state.counters["columns"] = widget.columnTitles().size();
}

// One column listed again with an item to select, applied on the main thread.
void FinderDrawerFolderRefreshApply(benchmark::State& state)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    FinderDrawerView view(&store, &scheduler);
    view.folders = refreshFixtureFolders();
    const FinderDrawerFolder column = view.folders.at(2);
    std::function<void()> finish;
    view.lister = [&column](const QString&) { return column.items; };
    view.executor = [&finish](QObject*, std::function<QList<FinderDrawerFileItem>()> work,
                              std::function<void(QList<FinderDrawerFileItem>)> deliver) {
        finish = [work = std::move(work), deliver = std::move(deliver)] { deliver(work()); };
    };
    const QUrl select = column.items.last().url;
    for (auto _ : state) {
        view.refreshFolder(column, column.id, select, std::nullopt);
        finish();
    }
    benchmark::DoNotOptimize(view.selectedItemIDs.size());
    state.counters["items"] = refreshItemsPerColumn;
}

} // namespace

BENCHMARK(FinderDrawerRefreshApply)->Unit(benchmark::kMillisecond);
BENCHMARK(FinderDrawerRefreshApplyWithColumns)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FinderDrawerFolderRefreshApply)->Unit(benchmark::kMillisecond);
