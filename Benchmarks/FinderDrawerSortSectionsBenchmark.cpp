// A folder of 10,000 items sorted and cut into its titled sections the way the drawer lists it: by
// modification date (dates over two years, some missing), by kind, by size and by name.
#include "Services/Finder/FinderDrawerFileSections.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

constexpr int sortItemCount = 10000;

QList<FinderDrawerFileItem> sortFixtureItems(const QDateTime& now)
{
    const QString kinds[] = {QStringLiteral("PDF document"), QStringLiteral("Plain text document"), QStringLiteral("PNG image"),
                             QStringLiteral("Folder"), QStringLiteral("ZIP archive")};
    const QString extensions[] = {QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("png"), QString(), QStringLiteral("zip")};
    QList<FinderDrawerFileItem> items;
    items.reserve(sortItemCount);
    for (int i = 0; i < sortItemCount; ++i) {
        FinderDrawerFileItem item;
        const int k = (i * 7) % 5;
        item.name = (i % 9 == 0 ? QStringLiteral("年度报告 %1") : QStringLiteral("Project file %1")).arg((i * 7919) % sortItemCount);
        if (!extensions[k].isEmpty())
            item.name += u'.' + extensions[k];
        item.id = QStringLiteral("/bench/") + item.name;
        item.url = QUrl::fromLocalFile(item.id);
        item.kind = kinds[k];
        item.fileSize = qint64((i * 104729) % 2000000000);
        if (i % 11)
            item.modifiedAt = now.addSecs(-qint64((i * 6151) % (730 * 86400)));
        items.append(item);
    }
    return items;
}

void FinderDrawerSortAndSection(benchmark::State& state)
{
    const auto mode = static_cast<FinderDrawerSortMode>(state.range(0));
    FinderDrawerFileSections::DateContext context;
    context.now = QDateTime(QDate(2026, 12, 19), QTime(18, 0), QTimeZone::utc());
    context.zone = QTimeZone("Asia/Shanghai");
    const QList<FinderDrawerFileItem> items = sortFixtureItems(context.now);
    qsizetype sections = 0;
    for (auto _ : state) {
        // As the view does it: the folder's items sorted and copied into their sections.
        sections += FinderDrawerFileSections::sortedSections(items, mode, context).size();
    }
    benchmark::DoNotOptimize(sections);
    state.counters["items"] = sortItemCount;
    state.SetLabel(FinderDrawerSortModes::identifier(mode).toStdString());
}

} // namespace

BENCHMARK(FinderDrawerSortAndSection)
    ->Arg(int(FinderDrawerSortMode::modified))
    ->Arg(int(FinderDrawerSortMode::kind))
    ->Arg(int(FinderDrawerSortMode::size))
    ->Arg(int(FinderDrawerSortMode::name))
    ->Unit(benchmark::kMillisecond);
