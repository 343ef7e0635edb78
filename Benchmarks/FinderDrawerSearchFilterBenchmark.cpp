// The Finder drawer's search as every keystroke runs it: 5,000 items in 12 root folders (one in
// five with a name outside ASCII): the query changed, the first result highlighted and the results
// counted for the field.
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

constexpr int searchItemCount = 5000;
constexpr int searchRootCount = 12;

QList<FinderDrawerFolder> searchFixtureFolders()
{
    QList<FinderDrawerFolder> roots;
    for (int r = 0; r < searchRootCount; ++r) {
        FinderDrawerFolder root;
        root.id = QStringLiteral("/bench/root%1").arg(r);
        root.url = QUrl::fromLocalFile(root.id);
        root.name = root.url.fileName();
        roots.append(root);
    }
    for (int i = 0; i < searchItemCount; ++i) {
        FinderDrawerFolder& root = roots[i % searchRootCount];
        const QString name = i % 5 == 0 ? QStringLiteral("Résumé %1 年度报告.pdf").arg(i)
                                        : QStringLiteral("Project report %1 draft.txt").arg(i);
        FinderDrawerFileItem item;
        item.id = root.id + u'/' + name;
        item.url = QUrl::fromLocalFile(item.id);
        item.name = name;
        root.items.append(item);
    }
    return roots;
}

void FinderDrawerSearchKeystroke(benchmark::State& state)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    FinderDrawerView view(&store, &scheduler);
    view.folders = searchFixtureFolders();
    const QStringList queries{QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("res"), QStringLiteral("resu"),
                              QStringLiteral("résumé 4"), QStringLiteral("draft")};
    qsizetype step = 0;
    qsizetype results = 0;
    for (auto _ : state) {
        view.setSearchText(queries.at(step++ % queries.size()));
        results += view.searchResultCount();
    }
    benchmark::DoNotOptimize(results);
    state.counters["items"] = searchItemCount;
}

} // namespace

BENCHMARK(FinderDrawerSearchKeystroke)->Unit(benchmark::kMillisecond);
