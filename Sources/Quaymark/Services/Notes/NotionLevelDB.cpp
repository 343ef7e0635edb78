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
// Pool jobs beside the calling thread, each scanning whole files.
constexpr int notionLevelDBHelpers = 3;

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

// A regular file of at most the cap, opened; none for anything else (a folder, a pipe or device
// under a matching name, a file past the cap).
bool notionLevelDBOpen(const QString& path, QFile& file)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < 0 || info.size() > NotionLevelDB::maximumFileBytes)
        return false;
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
    const QStringList names =
        directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    struct TakenFile {
        QString path;
        bool isLog = false;
    };
    std::vector<TakenFile> files;
    for (const QString& name : names) {
        const bool isLog = name.endsWith(QLatin1String(".log"));
        if (isLog || name.endsWith(QLatin1String(".ldb")))
            files.push_back({directory.filePath(name), isLog});
    }
    const LevelDBKeyMatch match{LevelDBKeyMatch::Kind::suffix, keySuffix.toByteArray()};
    LevelDBFormatRules rules = LevelDBFormatRules::strict();
    rules.maximumSnappyOutputBytes = maximumSnappyOutputBytes;
    // Each file's own newest match (the later one of equal numbers), the files side by side.
    std::vector<NotionLevelDBCandidate> best(files.size());
    forEachConcurrently(
        static_cast<int>(files.size()),
        [&](int index) {
            NotionLevelDBCandidate& candidate = best[static_cast<size_t>(index)];
            const LevelDBReader::Offer offer = [&candidate](quint64 sequence, std::optional<QByteArrayView> value) {
                candidate.offer(sequence, value);
            };
            QFile file;
            if (!notionLevelDBOpen(files[static_cast<size_t>(index)].path, file))
                return;
            if (files[static_cast<size_t>(index)].isLog)
                notionLevelDBScanLog(file, match, offer, rules);
            else
                notionLevelDBScanTable(file, match, offer, rules, candidate);
        },
        notionLevelDBHelpers);
    // Merged in the listing's order with the same rule: the result of reading the files one by one.
    NotionLevelDBCandidate result;
    for (const NotionLevelDBCandidate& candidate : best) {
        if (candidate.found && (!result.found || candidate.sequence >= result.sequence))
            result = candidate;
    }
    return result.value;
}

} // namespace quaymark
