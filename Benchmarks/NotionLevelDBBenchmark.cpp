// The key-suffix lookup over a LevelDB folder of 40 MiB (five logs and five Snappy tables of about
// 4 MiB each), against reading the same files' bytes in the same iterations, on a pool thread as the
// program runs it; and Snappy decoding of a 4 MiB block.

#include "Support/FloorRatio.hpp"
#include "Services/Notes/NotionLevelDB.hpp"
#include "Storage/LevelDBReader.hpp"
#include "Support/LevelDBTestWriter.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <random>
#include <thread>

using namespace quaymark;

namespace {

const QByteArray notionBenchSuffix = "LRU:KeyValueStore2:recents-user";

struct NotionBenchFolder {
    QTemporaryDir dir;
    qint64 bytes = 0;

    NotionBenchFolder()
    {
        namespace ldb = leveldbtest;
        std::mt19937_64 random(7);
        const auto text = [&](int length) {
            QByteArray value(length, '\0');
            for (char& c : value)
                c = static_cast<char>('a' + random() % 26);
            return value;
        };
        quint64 sequence = 1;
        for (int t = 0; t < 5; ++t) {
            ldb::TableWriter table(ldb::Compression::snappy);
            // Random letters leave Snappy little to pack: about as many bytes stored as given.
            for (qint64 raw = 0; raw < 4 * 1024 * 1024 - 65536;) {
                const QByteArray key = "_https://www.notion.so\0\x01page-"_qba + QByteArray::number(sequence);
                const QByteArray value = text(300 + static_cast<int>(random() % 600));
                raw += key.size() + value.size() + 8;
                table.add(key, sequence++, value);
            }
            table.add("_https://www.notion.so\0\x01"_qba + notionBenchSuffix, sequence++, "\x01[\"table\"]");
            write(QStringLiteral("%1.ldb").arg(100 + t, 6, 10, QChar('0')), table.finish());
        }
        for (int l = 0; l < 5; ++l) {
            ldb::LogWriter log;
            while (log.bytes().size() < 4 * 1024 * 1024 - 16384) {
                QList<ldb::BatchRecord> records;
                for (int r = 0; r < 10; ++r)
                    records.append({"_https://www.notion.so\0\x01" "draft-"_qba + QByteArray::number(random() % 5000),
                                    text(400)});
                records.append({"_https://www.notion.so\0\x01"_qba + notionBenchSuffix, "\x01[\"log\"]"});
                log.addRecord(ldb::writeBatch(sequence, records));
                sequence += static_cast<quint64>(records.size());
            }
            write(QStringLiteral("%1.log").arg(200 + l, 6, 10, QChar('0')), log.bytes());
        }
    }
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            bytes += file.write(content);
    }
};

NotionBenchFolder& notionBenchFolder()
{
    static NotionBenchFolder folder;
    return folder;
}

// Off the main thread, as the reader runs it.
template <typename Work>
auto onWorker(Work&& work)
{
    return std::async(std::launch::async, std::forward<Work>(work)).get();
}

// The floor: every file's bytes read on a worker.
qint64 readFolderBytes(const NotionBenchFolder& folder)
{
    return onWorker([&] {
        qint64 sum = 0;
        const QDir dir(folder.dir.path());
        for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                sum += file.read(NotionLevelDB::maximumFileBytes + 1).size();
        }
        return sum;
    });
}

void BM_NotionLevelDBKeySuffixLookup(benchmark::State& state)
{
    NotionBenchFolder& folder = notionBenchFolder();
    quaymark::benchmarks::FloorRatio ratio(state);
    for (auto _ : state) {
        const std::optional<QByteArray> value =
            ratio.work([&] { return onWorker([&] { return NotionLevelDB::value(notionBenchSuffix, folder.dir.path()); }); });
        if (!value)
            state.SkipWithError("no value found");
        benchmark::DoNotOptimize(value);
        if (ratio.floor([&] { return readFolderBytes(folder); }) <= 0)
            state.SkipWithError("the floor did not read the whole folder");
    }
    ratio.report();
    state.SetBytesProcessed(state.iterations() * folder.bytes);
    state.counters["folderMiB"] = static_cast<double>(folder.bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_NotionLevelDBKeySuffixLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_NotionLevelDBReadFolderBytes(benchmark::State& state)
{
    NotionBenchFolder& folder = notionBenchFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(readFolderBytes(folder));
    state.SetBytesProcessed(state.iterations() * folder.bytes);
}
BENCHMARK(BM_NotionLevelDBReadFolderBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_NotionLevelDBSnappyDecode(benchmark::State& state)
{
    std::mt19937_64 random(3);
    QByteArray text;
    while (text.size() < 4 * 1024 * 1024) {
        text.append("{\"id\":\"").append(QByteArray::number(random() % 100000)).append("\",\"title\":\"");
        for (int i = 0; i < 20; ++i)
            text.append(static_cast<char>('a' + random() % 26));
        text.append("\",\"parent\":\"space\"},");
    }
    const QByteArray compressed = leveldbtest::snappyCompress(text);
    for (auto _ : state) {
        const std::optional<QByteArray> output = LevelDBReader::snappy(compressed);
        if (!output || output->size() != text.size())
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_NotionLevelDBSnappyDecode)->Unit(benchmark::kMillisecond);

} // namespace
