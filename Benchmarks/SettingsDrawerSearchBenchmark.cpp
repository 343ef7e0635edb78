// The settings drawer's search over 5,000 tiles (a tenth with Chinese titles, most with a System
// Settings identifier and a pane name): building the index and one keystroke's search of a built
// index, for queries of each kind.

#include "Support/RequireWork.hpp"
#include "Services/SettingsDrawer/SettingsDrawerSearchService.hpp"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>

using namespace quaymark;
using SettingsDrawerSearchService::Document;
using SettingsDrawerSearchService::Index;

namespace {

constexpr int benchmarkTileCount = 5000;

QList<Document> benchmarkTiles()
{
    const QStringList words{QStringLiteral("Wi-Fi"),   QStringLiteral("Bluetooth"), QStringLiteral("Night"),  QStringLiteral("Shift"),
                            QStringLiteral("Display"), QStringLiteral("Sound"),     QStringLiteral("Dark"),   QStringLiteral("Mode"),
                            QStringLiteral("Keyboard"), QStringLiteral("Trackpad"), QStringLiteral("AirPlay"), QStringLiteral("Focus"),
                            QStringLiteral("Battery"), QStringLiteral("Privacy"),   QStringLiteral("Lock"),   QStringLiteral("Screen")};
    const QStringList chinese{QStringLiteral("蓝牙"),     QStringLiteral("显示器与亮度"), QStringLiteral("长按调节"), QStringLiteral("重复行为"),
                              QStringLiteral("勿扰模式"), QStringLiteral("声音"),         QStringLiteral("降噪"),     QStringLiteral("中文输入")};
    std::mt19937 random(42);
    const auto word = [&] { return words.at(qsizetype(random() % quint32(words.size()))); };
    QList<Document> tiles;
    tiles.reserve(benchmarkTileCount);
    for (int i = 0; i < benchmarkTileCount; ++i) {
        Document tile;
        tile.id = QStringLiteral("tile.%1").arg(i);
        tile.title = i % 10 == 0 ? chinese.at((i / 10) % chinese.size()) + QString::number(i)
                                 : word() + QLatin1Char(' ') + word() + (i % 3 ? QLatin1Char(' ') + word() : QString());
        if (i % 4)
            tile.settingsID = QStringLiteral("com.example.settings.Pane%1-Settings.extension").arg(i);
        if (i % 5 == 0)
            tile.prefPaneName = word() + QStringLiteral("Pref");
        tiles.append(tile);
    }
    return tiles;
}

const QList<Document>& sharedTiles()
{
    static const QList<Document> tiles = benchmarkTiles();
    return tiles;
}

const Index& sharedIndex()
{
    static const Index index(sharedTiles());
    return index;
}

void BM_SettingsDrawerSearchIndex(benchmark::State& bench)
{
    // The first build of the process also parses ICU's transform rules (once).
    benchmark::DoNotOptimize(sharedIndex());
    qsizetype entries = 0;
    for (auto _ : bench) {
        const Index index(sharedTiles());
        entries = index.entries().size();
        benchmark::DoNotOptimize(index);
    }
    bench.counters["tiles"] = double(entries);
    quaymark::benchmarks::requireCount(bench, entries, benchmarkTileCount, "tiles indexed");
}
BENCHMARK(BM_SettingsDrawerSearchIndex)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SettingsDrawerSearchKeystroke(benchmark::State& bench)
{
    static const QStringList queries{QStringLiteral("b"),    QStringLiteral("ns"),       QStringLiteral("blt"),
                                     QStringLiteral("wifi"), QStringLiteral("dark mo"), QStringLiteral("bluetoth"),
                                     QStringLiteral("ly"),   QStringLiteral("显示"),      QStringLiteral("keybord")};
    const QString& query = queries.at(bench.range(0));
    bench.SetLabel(query.toStdString());
    const Index& index = sharedIndex();
    qsizetype found = 0;
    for (auto _ : bench) {
        const QList<Document> results = index.search(query);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    bench.counters["results"] = double(found);
}
BENCHMARK(BM_SettingsDrawerSearchKeystroke)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace
