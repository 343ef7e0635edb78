// Application search over 5,000 installed applications (a tenth with Chinese names, most with
// alternate names and an alias now and then): building their index off the main thread and one
// keystroke's search, for queries of each kind.

#include "Foundation/SerialQueue.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>

using namespace quaymark;

namespace {

constexpr int benchmarkAppCount = 5000;

QList<LaunchpadAppInfo> benchmarkApps()
{
    const QStringList words{QStringLiteral("Visual"),  QStringLiteral("Studio"),  QStringLiteral("Code"),   QStringLiteral("Photo"),
                            QStringLiteral("Editor"),  QStringLiteral("Mail"),    QStringLiteral("Music"),  QStringLiteral("Player"),
                            QStringLiteral("Terminal"), QStringLiteral("Office"), QStringLiteral("Writer"), QStringLiteral("Maps"),
                            QStringLiteral("Calendar"), QStringLiteral("Notes"),  QStringLiteral("Browser"), QStringLiteral("Pro")};
    const QStringList chinese{QStringLiteral("微信"), QStringLiteral("网易云音乐"), QStringLiteral("长乐银行"), QStringLiteral("重庆地图"),
                              QStringLiteral("腾讯会议"), QStringLiteral("钉钉"), QStringLiteral("百度网盘"), QStringLiteral("中国银行")};
    std::mt19937 random(42);
    const auto word = [&] { return words.at(qsizetype(random() % quint32(words.size()))); };
    QList<LaunchpadAppInfo> apps;
    apps.reserve(benchmarkAppCount);
    for (int i = 0; i < benchmarkAppCount; ++i) {
        LaunchpadAppInfo app;
        const QString id = QStringLiteral("org.example.app%1").arg(i);
        app.id = QStringLiteral("bundle:") + id;
        app.bundleIdentifier = id;
        app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + id + QStringLiteral(".desktop"));
        if (i % 10 == 0) {
            app.name = chinese.at((i / 10) % chinese.size()) + QString::number(i);
            app.searchNames = {word() + QStringLiteral(" CN")};
        } else if (i % 50 == 1 || i % 50 == 2) {
            // Some that the initials and the misspelt queries are meant to find.
            app.name = (i % 50 == 1 ? QStringLiteral("Visual Studio Code %1") : QStringLiteral("Thunderbird Mail %1")).arg(i);
            app.searchNames = {word() + QStringLiteral(" Tool")};
        } else {
            app.name = word() + QLatin1Char(' ') + word() + (i % 3 ? QLatin1Char(' ') + word() : QString())
                       + QStringLiteral(" %1").arg(i);
            app.searchNames = {word() + QStringLiteral(" Tool"), QStringLiteral("utility;desktop")};
        }
        apps.append(app);
    }
    return apps;
}

QMap<QString, QString> benchmarkAliases(const QList<LaunchpadAppInfo>& apps)
{
    QMap<QString, QString> aliases;
    for (qsizetype i = 0; i < apps.size(); i += 50)
        aliases.insert(apps.at(i).id, QStringLiteral("fav work %1").arg(i));
    return aliases;
}

const QList<LaunchpadAppInfo>& sharedApps()
{
    static const QList<LaunchpadAppInfo> apps = benchmarkApps();
    return apps;
}

const ApplicationSearchService::Index& sharedIndex()
{
    static const ApplicationSearchService::Index index =
        ApplicationSearchService::makeIndex(sharedApps(), benchmarkAliases(sharedApps()));
    return index;
}

void BM_ApplicationSearchIndexOffTheMainThread(benchmark::State& bench)
{
    const QList<LaunchpadAppInfo>& apps = sharedApps();
    const QMap<QString, QString> aliases = benchmarkAliases(apps);
    // The first build of the process also parses ICU's transform rules (about half a second, once).
    benchmark::DoNotOptimize(sharedIndex());
    // A queue of the shared pool, as the program's indexer uses: its thread stays while builds follow
    // each other.
    SerialQueue queue(QStringLiteral("com.quaymark.applicationSearchIndexBenchmark"));
    qsizetype entries = 0;
    for (auto _ : bench) {
        QFuture<qsizetype> built = queue.submit([&] { return ApplicationSearchService::makeIndex(apps, aliases).size(); });
        built.waitForFinished();
        entries = built.result();
    }
    bench.counters["apps"] = double(entries);
}
BENCHMARK(BM_ApplicationSearchIndexOffTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void searchOnce(benchmark::State& bench, const QString& query)
{
    const ApplicationSearchService::Index& index = sharedIndex();
    qsizetype found = 0;
    for (auto _ : bench) {
        const QList<LaunchpadAppInfo> results = index.search(query);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    bench.counters["results"] = double(found);
}

void BM_ApplicationSearchKeystroke(benchmark::State& bench)
{
    static const QStringList queries{QStringLiteral("v"),    QStringLiteral("vs"),          QStringLiteral("vsc"),
                                     QStringLiteral("visu"), QStringLiteral("visual stu"), QStringLiteral("thundrbird"),
                                     QStringLiteral("wx"),   QStringLiteral("微信"),        QStringLiteral("editr")};
    const QString& query = queries.at(bench.range(0));
    bench.SetLabel(query.toStdString());
    searchOnce(bench, query);
}
BENCHMARK(BM_ApplicationSearchKeystroke)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace
