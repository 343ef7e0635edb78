#pragma once

#include "Services/Conversations/Dived/DivedThreadRow.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace quaymark::dived {

// The last complete thread list, kept in our own JSON file. Stands in for the Dived databases
// when they are missing or cannot be read to the end; rewritten only when the list changed.
class DivedSidebarThreadCache {
public:
    // A larger file is not ours to read whole; it counts as damaged.
    static constexpr qint64 maximumFileBytes = 64LL * 1024 * 1024;

    explicit DivedSidebarThreadCache(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // The cached rows; the empty list when the file is missing or damaged. After a failed read the
    // file is not read again until a save succeeds.
    QList<ThreadRow> load();
    // Writes the rows atomically unless the file already holds them.
    void save(const QList<ThreadRow>& rows);

private:
    std::optional<QList<ThreadRow>> readFileLocked();

    const QString m_path;
    std::mutex m_mutex; // held for every access to the file and the fields below
    std::optional<QList<ThreadRow>> m_loadedThreads;
    std::optional<QByteArray> m_loadedData;
};

// The last tail bytes of a file (at most maxBytes) decoded as UTF-8 with invalid sequences
// replaced; none when the file cannot be opened or read, or nothing comes back.
std::optional<QString> readTailText(const QString& path, qint64 maxBytes);

// Dates of the last assistant reply per rollout file, remembered until the file's size or
// modification date changes.
class DivedRolloutActivityCache {
public:
    struct Entry {
        qint64 fileSize = 0;
        std::optional<QDateTime> modificationDate;
        std::optional<QDateTime> lastAssistantResponseAt;
    };

    std::optional<QDateTime> lastAssistantResponseDate(const QString& path, qint64 maxBytes);
    // The latest assistant reply of a JSON-lines text, else its latest task completion.
    static std::optional<QDateTime> lastAssistantResponseDate(const std::optional<QString>& text);

    std::optional<Entry> entry(const QString& path) const;

private:
    mutable std::mutex m_mutex; // guards m_entries only; never held while a file is read
    QHash<QString, Entry> m_entries;
};

enum class RolloutTaskEventKind { started, completed };

struct RolloutTaskEvent {
    RolloutTaskEventKind kind = RolloutTaskEventKind::started;
    std::optional<QDateTime> date;

    bool operator==(const RolloutTaskEvent&) const = default;
};

// The last task event per rollout file. A file new to the cache, or one that became shorter, is
// scanned backwards from its end; afterwards only the bytes appended since are read.
class DivedRolloutTaskStateCache {
public:
    struct Entry {
        quint64 scannedBytes = 0; // just past the last complete line examined
        std::optional<RolloutTaskEvent> lastEvent;
    };
    // Parses one line (valid UTF-8, no line break) into a task event.
    using ParseLine = std::function<std::optional<RolloutTaskEvent>(QByteArrayView line)>;

    static constexpr quint64 chunkBytes = 256 * 1024;
    static constexpr quint64 maximumBackwardBytes = 16 * 1024 * 1024;
    static constexpr quint64 lineEndProbeBytes = 4096;

    // The last task event among the file's complete lines.
    std::optional<RolloutTaskEvent> lastTaskEvent(const QString& path, const ParseLine& parse);

    std::optional<Entry> entry(const QString& path) const;

    struct BackwardScan {
        std::optional<RolloutTaskEvent> event;
        bool readFailed = false; // a failed scan is not remembered
    };
    // The last task event in the bytes before `end`, at most 16 MiB back.
    static BackwardScan lastTaskEventFromEnd(const QString& path, quint64 end, const ParseLine& parse);
    // Just past the last line feed of the file's last 4 KiB, or the size when there is none;
    // none when the bytes cannot be read.
    static std::optional<quint64> completeLineEnd(const QString& path, quint64 fileSize);
    // Up to `to - from` bytes from `from`; none on failure or at the end of the file.
    static std::optional<QByteArray> readBytes(const QString& path, quint64 from, quint64 to);

private:
    void store(const QString& path, Entry entry);

    mutable std::mutex m_mutex; // guards m_entries only; never held while a file is read
    QHash<QString, Entry> m_entries;
};

} // namespace quaymark::dived
