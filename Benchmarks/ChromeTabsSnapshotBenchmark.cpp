// What a Chrome tab refresh costs besides the script itself: decoding and pairing the answer for
// 1,000 tabs in 50 windows, and finding the favicons of 1,000 addresses in a profile database
// through its private copy.
#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Storage/ChromeFaviconDatabaseWriter.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

constexpr int windowCount = 50;
constexpr int tabsPerWindow = 20;

QString tabURL(int window, int tab)
{
    return QStringLiteral("https://site%1.example.com/articles/%2?ref=feed&page=%3").arg(window).arg(tab).arg(window * tab);
}

QRectF frameOf(int window)
{
    return QRectF((window % 10) * 40.0, (window / 10) * 30.0, 1200, 800);
}

QByteArray snapshotAnswer()
{
    QJsonArray windows;
    for (int w = 0; w < windowCount; ++w) {
        QJsonArray tabs;
        for (int t = 0; t < tabsPerWindow; ++t) {
            tabs.append(QJsonObject{{"chromeTabID", QString::number(w * 1000 + t)},
                                    {"index", t + 1},
                                    {"title", QStringLiteral("Article %1 of window %2 — Example News").arg(t).arg(w)},
                                    {"url", tabURL(w, t)},
                                    {"loading", t == 3}});
        }
        const QRectF f = frameOf(w);
        windows.append(QJsonObject{{"chromeWindowID", QString::number(w + 1)},
                                   {"index", w + 1},
                                   {"activeTabIndex", 1},
                                   {"activeTitle", QStringLiteral("Article 0 of window %1 — Example News").arg(w)},
                                   {"mode", w % 10 == 9 ? "incognito" : "normal"},
                                   {"bounds", QJsonObject{{"x", f.x()}, {"y", f.y()}, {"width", f.width()}, {"height", f.height()}}},
                                   {"tabs", tabs}});
    }
    return QJsonDocument(windows).toJson(QJsonDocument::Compact);
}

QList<WindowInfo> systemWindows()
{
    QList<WindowInfo> windows;
    for (int w = windowCount - 1; w >= 0; --w) // the window server's order is not the browser's
        windows << WindowInfo{quint32(9000 + w), 512, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"),
                              QStringLiteral("Article 0 of window %1 — Example News - Google Chrome").arg(w), frameOf(w)};
    return windows;
}

void BM_DecodeAndPairSnapshot(benchmark::State& state)
{
    const QByteArray answer = snapshotAnswer();
    const QList<WindowInfo> windows = systemWindows();
    for (auto _ : state) {
        const auto decoded = decodeChromeScriptWindows(answer);
        ChromeTabsSnapshot snapshot = ChromeTabsService::snapshotFromWindows(*decoded, windows, {}, {});
        benchmark::DoNotOptimize(snapshot);
        if (snapshot.matchedTabCount != windowCount * tabsPerWindow)
            state.SkipWithError("not every tab was paired");
    }
    state.counters["answerKiB"] = double(answer.size()) / 1024;
}
BENCHMARK(BM_DecodeAndPairSnapshot)->Unit(benchmark::kMillisecond);

void BM_FaviconsForAThousandAddresses(benchmark::State& state)
{
    QTemporaryDir home;
    const QString profile = QDir(home.path()).filePath(QStringLiteral("google-chrome/Default"));
    QDir().mkpath(profile);
    QStringList urls;
    {
        auto writer = ChromeFaviconDatabaseWriter::create(QDir(profile).filePath(QStringLiteral("Favicons")));
        const QByteArray icon(1500, 'p');
        for (int w = 0; w < windowCount; ++w) {
            (void)writer->addBitmap(w + 1, 16, 0, icon);
            (void)writer->addBitmap(w + 1, 32, 0, icon + icon);
            for (int t = 0; t < tabsPerWindow; ++t) {
                urls << tabURL(w, t);
                // Half the pages are stored as they are asked for, the others only with another query.
                (void)writer->addMapping(t % 2 ? tabURL(w, t) : tabURL(w, t) + QStringLiteral("&seen=1"), w + 1);
            }
        }
    }
    const ChromeFaviconReader reader(ChromeFaviconReader::browserDataFolders(home.path()));
    for (auto _ : state) {
        const auto found = reader.faviconDataByURL(urls);
        benchmark::DoNotOptimize(found);
        if (found.size() != urls.size())
            state.SkipWithError("an icon was not found");
    }
}
BENCHMARK(BM_FaviconsForAThousandAddresses)->Unit(benchmark::kMillisecond);

} // namespace
