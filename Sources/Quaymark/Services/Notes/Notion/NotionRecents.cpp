#include "Services/Notes/Notion/NotionRecents.hpp"

#include "Services/Notes/Notion/NotionBlockRecords.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>

namespace quaymark {

NotionRecents::NotionRecents(Lookup lookup)
    : m_lookup(std::move(lookup))
{
}

QString NotionRecents::folder(const QString& notionDirectory)
{
    return QDir(notionDirectory).filePath(QStringLiteral("Partitions/notion/Local Storage/leveldb"));
}

QByteArray NotionRecents::keySuffix(const QString& userID, const QString& spaceID)
{
    QByteArray suffix("\x00\x01", 2);
    suffix += (QStringLiteral("LRU:KeyValueStore2:sidebarSection:recentsPages:") + spaceID + u':' + userID).toUtf8();
    return suffix;
}

QStringList NotionRecents::signature(const QString& folder, const QString& userID, const QString& spaceID)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QDateTime modified = entry.lastModified();
        const double seconds = modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000.0 : 0.0;
        files.append(entry.fileName() + u':' + QString::number(entry.size()) + u':' + QString::number(seconds, 'g', QLocale::FloatingPointShortest));
    }
    std::sort(files.begin(), files.end());
    QStringList result{userID, spaceID};
    result += files;
    return result;
}

QStringList NotionRecents::decode(const QByteArray& value, const QString& spaceID)
{
    if (value.isEmpty())
        return {};
    const QByteArray body = value.mid(1);
    QString text;
    if (value.at(0) == 0) {
        if (body.size() % 2 != 0)
            return {};
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
        // QString stores UTF-16 in the machine's order; the value is little-endian.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
            for (QChar& c : text)
                c = QChar(qFromLittleEndian(c.unicode()));
        }
    } else {
        text = QString::fromLatin1(body);
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonValue list = document.object().value(QStringLiteral("value"));
    if (!list.isArray())
        return {};
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            return {};
    }
    QStringList ids;
    for (const QJsonValue& element : list.toArray()) {
        const QJsonValue metadata = element.toObject().value(QStringLiteral("metadata"));
        if (!metadata.isObject())
            continue;
        const QJsonValue pointer = metadata.toObject().value(QStringLiteral("pointer"));
        if (!pointer.isObject())
            continue;
        const QJsonObject fields = pointer.toObject();
        const QJsonValue table = fields.value(QStringLiteral("table"));
        const QJsonValue space = fields.value(QStringLiteral("spaceId"));
        const QJsonValue id = fields.value(QStringLiteral("id"));
        if (table.toString() != QLatin1String("block") || !table.isString() || !space.isString() || space.toString() != spaceID
            || !id.isString() || !NotionBlockRecords::isHyphenatedUuid(id.toString()))
            continue;
        ids.append(id.toString());
        if (ids.size() == maximumIDs)
            break;
    }
    return ids;
}

QStringList NotionRecents::ids(const QString& folder, const QString& userID, const QString& spaceID)
{
    QStringList key = signature(folder, userID, spaceID);
    if (m_cache && m_cache->first == key)
        return m_cache->second;
    QStringList found;
    if (const std::optional<QByteArray> value = m_lookup ? m_lookup(keySuffix(userID, spaceID), folder) : std::nullopt)
        found = decode(*value, spaceID);
    m_cache = std::make_pair(std::move(key), found);
    return found;
}

} // namespace quaymark
