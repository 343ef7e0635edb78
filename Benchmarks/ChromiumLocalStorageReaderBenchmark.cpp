// The Local Storage reader on a folder of about 10 MB (four Snappy tables, one plain table and a
// log): the first read, with nothing cached, and a read of the unchanged folder.

#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"
#include "Support/LevelDBTestWriter.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>

using namespace quaymark;

namespace {

const QString benchOrigin = QStringLiteral("https://claude.ai");
const QString benchKey = QStringLiteral("epitaxy-unread-v1");

struct LocalStorage {
    QTemporaryDir dir;
    qint64 bytes = 0;

    LocalStorage()
    {
        namespace ldb = leveldbtest;
        std::mt19937_64 random(5);
        const auto text = [&](int length) {
            QString value(length, QChar());
            for (QChar& c : value)
                c = QChar(static_cast<char16_t>('a' + random() % 8)); // compressible, like stored JSON
            return value;
        };
        quint64 sequence = 1;
        for (int t = 0; t < 5; ++t) {
            ldb::TableWriter table(t == 4 ? ldb::Compression::none : ldb::Compression::snappy);
            qint64 raw = 0;
            for (int i = 0; raw < 3'000'000; ++i) {
                const QByteArray key = ldb::storageKey(QStringLiteral("https://site%1.example").arg(t),
                                                       QStringLiteral("key-%1").arg(i, 7, 10, QChar('0')));
                const QByteArray value = ldb::utf16Value(text(200 + static_cast<int>(random() % 400)));
                raw += key.size() + value.size();
                table.add(key, sequence++, value);
            }
            table.add(ldb::storageKey(benchOrigin, benchKey), sequence++,
                      ldb::latin1Value(QStringLiteral("{\"state\":{\"unreadIds\":[\"t%1\"]}}").arg(t)));
            write(QStringLiteral("%1.ldb").arg(10 + t, 6, 10, QChar('0')), table.finish());
        }
        ldb::LogWriter log;
        while (log.bytes().size() < 1'000'000) {
            QList<ldb::BatchRecord> records;
            for (int r = 0; r < 20; ++r)
                records.append({ldb::storageKey(benchOrigin, QStringLiteral("draft-%1").arg(random() % 500)),
                                ldb::utf16Value(text(100))});
            records.append({ldb::storageKey(benchOrigin, benchKey), ldb::latin1Value("{\"state\":{\"unreadIds\":[]}}")});
            log.addRecord(ldb::writeBatch(sequence, records));
            sequence += static_cast<quint64>(records.size());
        }
        write(QStringLiteral("000020.log"), log.bytes());
    }
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            bytes += file.write(content);
    }
};

LocalStorage& storage()
{
    static LocalStorage folder;
    return folder;
}

void ChromiumLocalStorageReaderCold(benchmark::State& state)
{
    LocalStorage& folder = storage();
    for (auto _ : state) {
        state.PauseTiming();
        ChromiumLocalStorageReader::clearCache();
        state.ResumeTiming();
        auto value = ChromiumLocalStorageReader::latestValue(folder.dir.path(), benchOrigin, benchKey);
        if (!value)
            state.SkipWithError("no value");
        benchmark::DoNotOptimize(value);
    }
    state.counters["folderMB"] = static_cast<double>(folder.bytes) / 1e6;
}
BENCHMARK(ChromiumLocalStorageReaderCold)->Unit(benchmark::kMillisecond);

void ChromiumLocalStorageReaderCached(benchmark::State& state)
{
    LocalStorage& folder = storage();
    ChromiumLocalStorageReader::latestValue(folder.dir.path(), benchOrigin, benchKey);
    for (auto _ : state) {
        auto value = ChromiumLocalStorageReader::latestValue(folder.dir.path(), benchOrigin, benchKey);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(ChromiumLocalStorageReaderCached)->Unit(benchmark::kMicrosecond);

} // namespace
