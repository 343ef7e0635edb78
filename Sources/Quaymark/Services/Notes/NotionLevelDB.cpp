#include "Services/Notes/NotionLevelDB.hpp"

#include "Storage/LevelDBReader.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quaymark {

namespace {

// The whole of a regular file of at most the cap; none for anything else (a folder, a pipe or
// device under a matching name, a file past the cap or one that grew past it while read).
std::optional<QByteArray> notionLevelDBFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < 0 || info.size() > NotionLevelDB::maximumFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return std::nullopt;
    QByteArray bytes = file.read(NotionLevelDB::maximumFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > NotionLevelDB::maximumFileBytes)
        return std::nullopt;
    return bytes;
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
        const std::optional<QByteArray> bytes = notionLevelDBFile(directory.filePath(name));
        if (!bytes)
            continue;
        if (isLog)
            LevelDBReader::scanLog(*bytes, match, offer, rules);
        else
            LevelDBReader::scanTable(*bytes, match, offer, rules);
    }
    return candidateValue;
}

} // namespace quaymark
