#include "Services/Notes/NotionLevelDB.hpp"

#include "Storage/LevelDBReader.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quaymark {

namespace {

// Log pieces read at a time: whole log blocks, so that no record is cut between two reads.
constexpr qint64 notionLevelDBLogPieceBytes = 8 * LevelDBReader::logBlockBytes;

// A regular file of at most the cap, opened; none for anything else (a folder, a pipe or device
// under a matching name, a file past the cap).
bool notionLevelDBOpen(const QString& path, QFile& file)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < 0 || info.size() > NotionLevelDB::maximumFileBytes)
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) && !file.isSequential() && file.size() <= NotionLevelDB::maximumFileBytes;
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

// A table read whole: its index points anywhere in it. (A mapping saved no time, and a file cut
// short by another program while mapped would end the process.)
void notionLevelDBScanTable(QFile& file, const LevelDBKeyMatch& match, const LevelDBReader::Offer& offer,
                            const LevelDBFormatRules& rules)
{
    const QByteArray bytes = file.read(NotionLevelDB::maximumFileBytes + 1);
    if (file.error() == QFileDevice::NoError && bytes.size() <= NotionLevelDB::maximumFileBytes)
        LevelDBReader::scanTable(bytes, match, offer, rules);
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
    LevelDBKeyMatch match{LevelDBKeyMatch::Kind::suffix, keySuffix.toByteArray()};
    LevelDBFormatRules rules = LevelDBFormatRules::strict();
    rules.maximumSnappyOutputBytes = maximumSnappyOutputBytes;
    bool hasCandidate = false;
    quint64 candidateSequence = 0;
    std::optional<QByteArray> candidateValue;
    const LevelDBReader::Offer offer = [&](quint64 sequence, std::optional<QByteArrayView> value) {
        if (hasCandidate && sequence < candidateSequence)
            return;
        hasCandidate = true;
        candidateSequence = sequence;
        candidateValue = value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt;
    };
    for (const QString& name : names) {
        const bool isLog = name.endsWith(QLatin1String(".log"));
        if (!isLog && !name.endsWith(QLatin1String(".ldb")))
            continue;
        QFile file;
        if (!notionLevelDBOpen(directory.filePath(name), file))
            continue;
        if (isLog)
            notionLevelDBScanLog(file, match, offer, rules);
        else
            notionLevelDBScanTable(file, match, offer, rules);
    }
    return candidateValue;
}

} // namespace quaymark
