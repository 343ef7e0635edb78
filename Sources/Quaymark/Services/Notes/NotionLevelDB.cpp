#include "Services/Notes/NotionLevelDB.hpp"

#include "Foundation/ConcurrentWork.hpp"
#include "Storage/LevelDBReader.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace quaymark {

namespace {

// Log pieces read at a time: whole log blocks, so that no record is cut between two reads.
constexpr qint64 notionLevelDBLogPieceBytes = 8 * LevelDBReader::logBlockBytes;
// Pool jobs beside the calling thread, each scanning whole files: one for each so many bytes of
// the folder, so that a small folder is read on the calling thread alone.
constexpr int notionLevelDBHelpers = 3;
constexpr qint64 notionLevelDBBytesPerHelper = 1024 * 1024;

// The running answer: a record replaces it when its number is at least the one held.
struct NotionLevelDBCandidate {
    bool found = false;
    quint64 sequence = 0;
    std::optional<QByteArray> value; // none: the newest match is a deletion

    void offer(quint64 offered, std::optional<QByteArrayView> offeredValue)
    {
        if (found && offered < sequence)
            return;
        found = true;
        sequence = offered;
        if (offeredValue)
            value = offeredValue->toByteArray();
        else
            value.reset();
    }
};

// A file the listing took: a regular file of at most the cap.
struct NotionLevelDBFile {
    QString path;
    qint64 size = 0;
    bool isLog = false;
};

// The file opened for reading, still of at most the cap.
bool notionLevelDBOpen(const QString& path, QFile& file)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && !file.isSequential() && file.size() <= NotionLevelDB::maximumFileBytes;
}

// A log in whole-block pieces through one buffer that stays in the cache, never the whole file at
// once. The log is appended to while it is read; records appended after its size was taken wait
// for the next lookup.
void notionLevelDBScanLog(QFile& file, const LevelDBKeyMatch& match, const LevelDBReader::Offer& offer,
                          const LevelDBFormatRules& rules)
{
    LevelDBReader::LogScan scan(match, offer, rules);
    const qint64 size = file.size();
    QByteArray piece(static_cast<qsizetype>(std::min(size, notionLevelDBLogPieceBytes)), Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 wanted = std::min(size - done, notionLevelDBLogPieceBytes);
        const qint64 got = file.read(piece.data(), wanted);
        // A short read (the file was cut) ends the walk with what was read whole.
        if (got <= 0)
            return;
        if (!scan.feed(QByteArrayView(piece.data(), static_cast<qsizetype>(got))) || got < wanted)
            return;
        done += got;
    }
}

// A table through a window read ahead: its blocks follow one another, its index points anywhere.
// (A mapping saved no time, and a file cut short by another program while mapped would end the
// process.) A file cut while it is read counts for nothing.
void notionLevelDBScanTable(QFile& file, const LevelDBKeyMatch& match, const LevelDBReader::Offer& offer,
                            const LevelDBFormatRules& rules, NotionLevelDBCandidate& candidate)
{
    LevelDBReader::TableWindow table(file.size(), [&file](qint64 from, char* to, qint64 count) {
        return file.seek(from) && file.read(to, count) == count;
    });
    LevelDBReader::scanTable(
        static_cast<quint64>(table.length()), [&table](quint64 offset, quint64 size) { return table.read(offset, size); },
        match, offer, rules);
    if (table.failed())
        candidate = {};
}

} // namespace

std::optional<QByteArray> NotionLevelDB::value(QByteArrayView keySuffix, const QString& folder)
{
    const QDir directory(folder);
    if (folder.isEmpty() || !directory.exists())
        return std::nullopt;
    // One level, in the listing's own order: between equal sequence numbers the later read wins.
    const QFileInfoList entries =
        directory.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<NotionLevelDBFile> files;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool isLog = name.endsWith(QLatin1String(".log"));
        // A folder, a pipe or a device under a matching name, or a file past the cap, is skipped.
        if ((isLog || name.endsWith(QLatin1String(".ldb"))) && entry.isFile() && entry.size() >= 0
            && entry.size() <= maximumFileBytes)
            files.push_back({entry.filePath(), entry.size(), isLog});
    }
    // The largest files first, so that the last to end is a small one; the order of the answer
    // stays the listing's.
    std::vector<size_t> scanOrder(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        scanOrder[i] = i;
    std::stable_sort(scanOrder.begin(), scanOrder.end(), [&files](size_t a, size_t b) { return files[a].size > files[b].size; });
    qint64 folderBytes = 0;
    for (const NotionLevelDBFile& file : files)
        folderBytes += file.size; // at most the cap a file: no overflow
    const int helpers = static_cast<int>(std::min<qint64>(notionLevelDBHelpers, folderBytes / notionLevelDBBytesPerHelper));
    const LevelDBKeyMatch match{LevelDBKeyMatch::Kind::suffix, keySuffix.toByteArray()};
    LevelDBFormatRules rules = LevelDBFormatRules::strict();
    rules.maximumSnappyOutputBytes = maximumSnappyOutputBytes;
    // Each file's own newest match (the later one of equal numbers), the files side by side.
    std::vector<NotionLevelDBCandidate> best(files.size());
    forEachConcurrently(
        static_cast<int>(files.size()),
        [&](int job) {
            const size_t index = scanOrder[static_cast<size_t>(job)];
            NotionLevelDBCandidate& candidate = best[index];
            const LevelDBReader::Offer offer = [&candidate](quint64 sequence, std::optional<QByteArrayView> value) {
                candidate.offer(sequence, value);
            };
            QFile file;
            if (!notionLevelDBOpen(files[index].path, file))
                return;
            if (files[index].isLog)
                notionLevelDBScanLog(file, match, offer, rules);
            else
                notionLevelDBScanTable(file, match, offer, rules, candidate);
        },
        helpers);
    // Merged in the listing's order with the same rule: the result of reading the files one by one.
    NotionLevelDBCandidate result;
    for (const NotionLevelDBCandidate& candidate : best) {
        if (candidate.found && (!result.found || candidate.sequence >= result.sequence))
            result = candidate;
    }
    return result.value;
}

} // namespace quaymark
