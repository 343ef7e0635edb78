#include "Diagnostics/DiagnosticLogStore.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <memory>

namespace quaymark {

namespace {

qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            ++i;
        } else {
            size += 3; // lone surrogates are written as U+FFFD
        }
    }
    return size;
}

// The time at the start of a stored line, or nothing when its first word is no entry time.
std::optional<qint64> entryTime(QStringView line)
{
    qsizetype start = 0;
    while (start < line.size() && line[start] == QLatin1Char(' '))
        ++start;
    qsizetype end = line.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = line.size();
    if (end == start)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(line.mid(start, end - start).toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

} // namespace

QString diagnosticLevelText(DiagnosticLevel level)
{
    switch (level) {
    case DiagnosticLevel::Info:
        return QStringLiteral("INFO");
    case DiagnosticLevel::Debug:
        return QStringLiteral("DEBUG");
    case DiagnosticLevel::Error:
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("INFO");
}

DiagnosticLogStore::DiagnosticLogStore(QString filePath, const Clock& clock, Duration writeDelay)
    : m_filePath(std::move(filePath))
    , m_clock(clock)
    , m_writeDelay(writeDelay)
    // Its own thread: a write waits out its delay on the queue.
    , m_queue(QStringLiteral("com.quaymark.diagnostics.persistence"), SerialQueue::Kind::dedicated)
{
}

DiagnosticLogStore::~DiagnosticLogStore()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_writeWake.notify_all();
    m_queue.waitUntilIdle();
}

DiagnosticLogStore& DiagnosticLogStore::shared()
{
    // Destroyed at exit, which writes what is still pending.
    static DiagnosticLogStore store(defaultFilePath());
    return store;
}

QString DiagnosticLogStore::defaultFilePath()
{
    return QDir(QuaymarkFolders::fromEnvironment().state()).filePath(QLatin1String(fileName));
}

QString DiagnosticLogStore::escapeMessage(const QString& message)
{
    if (!message.contains(QLatin1Char('\n')) && !message.contains(QLatin1Char('\r'))
        && !message.contains(QLatin1Char('\\')))
        return message;
    QString escaped;
    escaped.reserve(message.size() + 8);
    for (const QChar c : message) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString DiagnosticLogStore::entryLine(DiagnosticLevel level, const QString& message, const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs) + QLatin1String(" [") + diagnosticLevelText(level)
        + QLatin1String("] ") + escapeMessage(message);
}

void DiagnosticLogStore::prepare()
{
    m_queue.async([this] { loadIfNeeded(); });
}

void DiagnosticLogStore::append(DiagnosticLevel level, const QString& message)
{
    append(level, message, m_clock.now());
}

void DiagnosticLogStore::append(DiagnosticLevel level, const QString& message, const QDateTime& date)
{
    QString line = entryLine(level, message, date);
    if (level == DiagnosticLevel::Debug) {
        std::lock_guard lock(m_mutex);
        m_ephemeral.push_back(std::move(line));
        ++m_ephemeralAppended;
        while (m_ephemeral.size() > static_cast<size_t>(maximumDebugEntries))
            m_ephemeral.pop_front();
        return;
    }
    Entry entry;
    entry.bytes = utf8Size(line);
    entry.line = std::move(line);
    entry.time = date.toMSecsSinceEpoch();

    std::lock_guard lock(m_mutex);
    pushPersistentLocked(std::move(entry));
    ++m_persistentAppended;
    trimLocked();
    ++m_generation;
    if (!m_writeScheduled)
        scheduleWriteLocked();
}

void DiagnosticLogStore::flush()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_urgentRequests;
    }
    m_writeWake.notify_all();
    m_queue.waitUntilIdle();
    std::lock_guard lock(m_mutex);
    --m_urgentRequests;
}

DiagnosticLogSnapshot DiagnosticLogStore::snapshot()
{
    loadIfNeeded();
    DiagnosticLogSnapshot result;
    std::lock_guard lock(m_mutex);
    result.persistentEntries.reserve(static_cast<qsizetype>(m_persistent.size()));
    for (const Entry& entry : m_persistent)
        result.persistentEntries.append(entry.line);
    result.ephemeralEntries.reserve(static_cast<qsizetype>(m_ephemeral.size()));
    for (const QString& line : m_ephemeral)
        result.ephemeralEntries.append(line);
    result.persistentAppended = m_persistentAppended;
    result.ephemeralAppended = m_ephemeralAppended;
    return result;
}

void DiagnosticLogStore::loadIfNeeded()
{
    {
        std::unique_lock lock(m_mutex);
        if (m_isLoaded)
            return;
        if (m_isLoading) {
            m_loadedCondition.wait(lock, [this] { return m_isLoaded; });
            return;
        }
        m_isLoading = true;
    }

    // Read outside the lock, so appends go on while the disk works.
    std::deque<Entry> loaded;
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        if (!decoder.hasError()) {
            for (QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (const auto time = entryTime(line)) {
                    Entry entry;
                    entry.line = line.toString();
                    entry.time = *time;
                    entry.bytes = utf8Size(entry.line);
                    loaded.push_back(std::move(entry));
                } else if (!loaded.empty()) {
                    // A continuation written unescaped by an older build: it belongs to the
                    // entry before it, and shares its age.
                    Entry& previous = loaded.back();
                    previous.line += QLatin1String("\\n") + escapeMessage(line.toString());
                    previous.bytes = utf8Size(previous.line);
                }
                // A leading line without a time has no known age and is dropped.
            }
        }
    }

    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_persistent)
        loaded.push_back(std::move(entry));
    rebuildPersistentLocked(std::move(loaded));
    trimLocked();
    m_isLoaded = true;
    m_isLoading = false;
    m_loadedCondition.notify_all();
}

void DiagnosticLogStore::scheduleWriteLocked()
{
    m_writeScheduled = true;
    const auto deadline = std::chrono::steady_clock::now() + m_writeDelay;
    m_queue.async([this, deadline] {
        waitForWriteTime(deadline);
        writeFile();
    });
}

void DiagnosticLogStore::waitForWriteTime(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_writeWake.wait_until(lock, deadline, [this] { return m_stopping || m_urgentRequests > 0; });
}

void DiagnosticLogStore::writeFile()
{
    loadIfNeeded();
    QStringList lines;
    qint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        lines.reserve(static_cast<qsizetype>(m_persistent.size()));
        for (const Entry& entry : m_persistent)
            lines.append(entry.line);
        generation = m_generation;
    }

    QByteArray content;
    if (!lines.isEmpty()) {
        content = lines.join(QLatin1Char('\n')).toUtf8();
        content.append('\n');
    }
    if (QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        QSaveFile file(m_filePath);
        if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
            file.commit();
        else
            file.cancelWriting();
        ++m_fileWrites;
    }

    std::lock_guard lock(m_mutex);
    m_writeScheduled = false;
    if (generation != m_generation)
        scheduleWriteLocked();
}

void DiagnosticLogStore::pushPersistentLocked(Entry entry)
{
    m_persistentBytes += entry.bytes;
    m_persistentTimes.insert(entry.time);
    m_persistent.push_back(std::move(entry));
}

void DiagnosticLogStore::popOldestPersistentLocked()
{
    const Entry& oldest = m_persistent.front();
    m_persistentBytes -= oldest.bytes;
    m_persistentTimes.erase(m_persistentTimes.find(oldest.time));
    m_persistent.pop_front();
}

void DiagnosticLogStore::rebuildPersistentLocked(std::deque<Entry> entries)
{
    m_persistent.clear();
    m_persistentTimes.clear();
    m_persistentBytes = 0;
    for (Entry& entry : entries)
        pushPersistentLocked(std::move(entry));
}

qsizetype DiagnosticLogStore::joinedBytesLocked() const
{
    // Lines joined with one LF between them.
    return m_persistent.empty() ? 0 : m_persistentBytes + static_cast<qsizetype>(m_persistent.size()) - 1;
}

void DiagnosticLogStore::trimLocked()
{
    const qint64 cutoff = m_clock.now().toMSecsSinceEpoch() - retention.count();
    while (!m_persistent.empty() && m_persistent.front().time < cutoff)
        popOldestPersistentLocked();
    if (!m_persistentTimes.empty() && *m_persistentTimes.begin() < cutoff) {
        // An expired line behind a newer one (the wall clock went back): filter the whole list.
        std::deque<Entry> kept;
        for (Entry& entry : m_persistent) {
            if (entry.time >= cutoff)
                kept.push_back(std::move(entry));
        }
        rebuildPersistentLocked(std::move(kept));
    }
    while (!m_persistent.empty() && joinedBytesLocked() > maximumPersistedBytes)
        popOldestPersistentLocked();
}

} // namespace quaymark
