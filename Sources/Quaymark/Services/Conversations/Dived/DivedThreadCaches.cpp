#include "Services/Conversations/Dived/DivedThreadCaches.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Conversations/AIConversationData.hpp"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace quaymark::dived {

namespace {

const QByteArray eventMessageMarker = QByteArrayLiteral("\"type\":\"event_msg\"");

// Invalid UTF-8 becomes U+FFFD, as when the bytes are decoded to text.
QByteArray repairedUtf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes).toUtf8();
}

std::optional<QDateTime> modificationDate(const QFileInfo& info)
{
    const QDateTime date = info.lastModified().toUTC();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QList<ThreadRow>> DivedSidebarThreadCache::readFileLocked()
{
    const auto data = QuaymarkAtomicFile::read(m_path, maximumFileBytes);
    if (!data)
        return std::nullopt;
    auto rows = decodeThreadRows(*data);
    if (!rows)
        return std::nullopt;
    m_loadedData = *data;
    m_loadedThreads = *rows;
    return rows;
}

QList<ThreadRow> DivedSidebarThreadCache::load()
{
    const std::lock_guard lock(m_mutex);
    if (m_loadedThreads)
        return *m_loadedThreads;
    if (auto rows = readFileLocked())
        return *rows;
    m_loadedThreads = QList<ThreadRow>();
    return {};
}

void DivedSidebarThreadCache::save(const QList<ThreadRow>& rows)
{
    const std::lock_guard lock(m_mutex);
    if (!m_loadedThreads)
        readFileLocked();
    if (m_loadedThreads && *m_loadedThreads == rows)
        return;
    const QByteArray encoded = encodeThreadRows(rows);
    if (m_loadedData && *m_loadedData == encoded) {
        m_loadedThreads = rows;
        return;
    }
    if (!QuaymarkAtomicFile::write(m_path, encoded, QStringLiteral("dived-threads")))
        return;
    m_loadedData = encoded;
    m_loadedThreads = rows;
}

std::optional<QString> readTailText(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 length = file.size();
    if (length < 0 || !file.seek(length > maxBytes ? length - maxBytes : 0))
        return std::nullopt;
    const QByteArray bytes = file.read(std::max<qint64>(0, std::min(length, maxBytes)));
    if (bytes.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<QDateTime> DivedRolloutActivityCache::lastAssistantResponseDate(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const qint64 size = info.size();
    const auto modified = modificationDate(info);
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_entries.constFind(path);
        if (found != m_entries.cend() && found->fileSize == size && found->modificationDate == modified)
            return found->lastAssistantResponseAt;
    }
    const auto text = readTailText(path, maxBytes);
    // A failed read is not remembered, so the next request tries again.
    if (!text)
        return std::nullopt;
    const auto date = lastAssistantResponseDate(text);
    const std::lock_guard lock(m_mutex);
    m_entries.insert(path, Entry{size, modified, date});
    return date;
}

std::optional<QDateTime> DivedRolloutActivityCache::lastAssistantResponseDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    std::optional<QDateTime> assistant;
    std::optional<QDateTime> completion;
    for (const QJsonObject& object : aiconversations::jsonObjectLines(bytes)) {
        const QJsonValue stamp = object.value(QStringLiteral("timestamp"));
        if (!stamp.isString())
            continue;
        const auto date = aiconversations::parseInternetDateTime(stamp.toString());
        if (!date)
            continue;
        const QString type = object.value(QStringLiteral("type")).toString();
        const QJsonValue payload = object.value(QStringLiteral("payload"));
        if (!payload.isObject())
            continue;
        const QJsonObject payloadObject = payload.toObject();
        if (type == QStringLiteral("response_item") && payloadObject.value(QStringLiteral("role")).toString() == QStringLiteral("assistant")) {
            if (!assistant || *date > *assistant)
                assistant = date;
        } else if (type == QStringLiteral("event_msg")
                   && payloadObject.value(QStringLiteral("type")).toString() == QStringLiteral("task_complete")) {
            if (!completion || *date > *completion)
                completion = date;
        }
    }
    return assistant ? assistant : completion;
}

std::optional<DivedRolloutActivityCache::Entry> DivedRolloutActivityCache::entry(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(path);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

std::optional<RolloutTaskEvent> DivedRolloutTaskStateCache::lastTaskEvent(const QString& path, const ParseLine& parse)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const auto size = static_cast<quint64>(std::max<qint64>(0, info.size()));
    std::optional<Entry> cached;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_entries.constFind(path);
        if (found != m_entries.cend())
            cached = *found;
    }
    if (cached && cached->scannedBytes == size)
        return cached->lastEvent;

    if (!cached || cached->scannedBytes > size) {
        const auto end = completeLineEnd(path, size);
        if (!end)
            return std::nullopt;
        const BackwardScan scan = lastTaskEventFromEnd(path, *end, parse);
        // A read that failed proves nothing about the file: scan it again next time.
        if (scan.readFailed)
            return std::nullopt;
        store(path, Entry{*end, scan.event});
        return scan.event;
    }

    const auto appended = readBytes(path, cached->scannedBytes, size);
    if (!appended)
        return cached->lastEvent;
    const qsizetype lastLineFeed = appended->lastIndexOf('\n');
    if (lastLineFeed < 0)
        return cached->lastEvent;
    const QByteArrayView complete = QByteArrayView(*appended).first(lastLineFeed + 1);
    std::optional<RolloutTaskEvent> current = cached->lastEvent;
    for (QByteArrayView line : aiconversations::splitLines(complete)) {
        if (line.isEmpty() || !line.contains(eventMessageMarker))
            continue;
        if (auto event = parse(repairedUtf8(line)))
            current = event;
    }
    store(path, Entry{cached->scannedBytes + static_cast<quint64>(complete.size()), current});
    return current;
}

std::optional<DivedRolloutTaskStateCache::Entry> DivedRolloutTaskStateCache::entry(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(path);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

void DivedRolloutTaskStateCache::store(const QString& path, Entry entry)
{
    const std::lock_guard lock(m_mutex);
    m_entries.insert(path, std::move(entry));
}

DivedRolloutTaskStateCache::BackwardScan DivedRolloutTaskStateCache::lastTaskEventFromEnd(const QString& path, quint64 end,
                                                                                          const ParseLine& parse)
{
    if (end == 0)
        return {};
    const quint64 start = end;
    quint64 current = end;
    while (true) {
        if (start - current >= maximumBackwardBytes)
            return {};
        const quint64 chunkStart = current > chunkBytes ? current - chunkBytes : 0;
        const auto chunk = readBytes(path, chunkStart, current);
        if (!chunk)
            return {std::nullopt, true};
        QByteArrayView examine(*chunk);
        quint64 nextEnd = 0;
        if (current > chunkBytes) {
            const qsizetype firstLineFeed = chunk->indexOf('\n');
            if (firstLineFeed < 0) {
                // The chunk lies inside one long line.
                current = chunkStart;
                if (current == 0)
                    return {};
                continue;
            }
            examine = examine.sliced(firstLineFeed + 1);
            nextEnd = chunkStart + static_cast<quint64>(firstLineFeed) + 1;
        }
        qsizetype lineEnd = examine.size();
        while (lineEnd > 0) {
            const qsizetype lineFeed = examine.first(lineEnd).lastIndexOf('\n');
            const QByteArrayView line = examine.sliced(lineFeed + 1, lineEnd - lineFeed - 1);
            lineEnd = lineFeed < 0 ? 0 : lineFeed;
            if (line.isEmpty() || !line.contains(eventMessageMarker))
                continue;
            if (auto event = parse(repairedUtf8(line)))
                return {event, false};
        }
        const quint64 newEnd = nextEnd < current ? nextEnd : chunkStart;
        if (newEnd == 0)
            return {};
        current = newEnd;
    }
}

std::optional<quint64> DivedRolloutTaskStateCache::completeLineEnd(const QString& path, quint64 fileSize)
{
    if (fileSize == 0)
        return 0;
    const quint64 from = fileSize > lineEndProbeBytes ? fileSize - lineEndProbeBytes : 0;
    const auto bytes = readBytes(path, from, fileSize);
    if (!bytes)
        return std::nullopt;
    const qsizetype lastLineFeed = bytes->lastIndexOf('\n');
    if (lastLineFeed < 0)
        return fileSize;
    return from + static_cast<quint64>(lastLineFeed) + 1;
}

std::optional<QByteArray> DivedRolloutTaskStateCache::readBytes(const QString& path, quint64 from, quint64 to)
{
    if (to <= from)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    if (!file.seek(static_cast<qint64>(from)))
        return std::nullopt;
    const QByteArray bytes = file.read(static_cast<qint64>(to - from));
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace quaymark::dived
