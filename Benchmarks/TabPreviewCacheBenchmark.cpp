// Loading a tab-preview cache index of 5,000 records (each with its image file) from disk.
// Besides the time, the CPU of every thread of the load: the program's own (user) and the
// kernel's for the folder's listing, opens and reads (system), each per load.
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/resource.h>

using namespace quaymark;

namespace {

void writeTabPreviewIndex(const QString& folder, int count)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    for (int i = 0; i < count; ++i) {
        BrowserTabPreviewCache::DiskRecord record;
        record.recordID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        record.browserKind = QStringLiteral("chrome");
        record.ownerPID = 500 + i % 7;
        record.windowID = static_cast<quint32>(1000 + i % 40);
        record.tabID = QString::number(i);
        record.browserWindowID = QString::number(i % 40);
        record.browserIdentifier = QStringLiteral("com.google.Chrome");
        record.navigationFingerprint = QStringLiteral("https://site%1.example.org/page").arg(i);
        record.logicalIdentity = QStringLiteral("com.google.Chrome|%1|%2|%3").arg(record.ownerPID).arg(i % 40).arg(i);
        record.title = QStringLiteral("Page %1 of a site with a fairly long title").arg(i);
        record.url = record.navigationFingerprint;
        record.capturedAt = start.addSecs(i);
        record.imageByteCount = 64;
        const QString base = BrowserTabPreviewCache::diskBaseName(record.logicalIdentity);
        record.imageFileName =
            base + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".preview");
        QFile image(folder + QLatin1Char('/') + record.imageFileName);
        image.open(QIODevice::WriteOnly);
        image.write(QByteArray(64, 'x'));
        QFile json(folder + QLatin1Char('/') + base + QStringLiteral(".json"));
        json.open(QIODevice::WriteOnly);
        json.write(BrowserTabPreviewCache::encode(record));
    }
}

void BM_LoadTabPreviewIndex(benchmark::State& state)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Previews"));
    QDir().mkpath(folder);
    writeTabPreviewIndex(folder, 5000);
    const auto milliseconds = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    double userMs = 0;
    double systemMs = 0;
    for (auto _ : state) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        {
            BrowserTabPreviewCache cache({}, folder, BrowserTabPreviewCache::defaultDiskByteLimit,
                                         BrowserTabPreviewCache::defaultMemoryByteLimit);
            cache.loadIndex();
            benchmark::DoNotOptimize(cache.stats());
        }
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        userMs += milliseconds(after.ru_utime) - milliseconds(before.ru_utime);
        systemMs += milliseconds(after.ru_stime) - milliseconds(before.ru_stime);
    }
    state.counters["userCpuMs"] = benchmark::Counter(userMs, benchmark::Counter::kAvgIterations);
    state.counters["systemCpuMs"] = benchmark::Counter(systemMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadTabPreviewIndex)->Unit(benchmark::kMillisecond);

} // namespace
