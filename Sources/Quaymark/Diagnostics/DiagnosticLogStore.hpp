#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace quaymark {

enum class DiagnosticLevel { Info, Debug, Error };

QString diagnosticLevelText(DiagnosticLevel level);

// What the store holds at one moment: persisted INFO/ERROR lines, then in-memory DEBUG lines,
// each oldest first.
struct DiagnosticLogSnapshot {
    QStringList persistentEntries;
    QStringList ephemeralEntries;
    // How many persisted and DEBUG lines were appended since the store was made, trimmed ones too.
    qint64 persistentAppended = 0;
    qint64 ephemeralAppended = 0;
};

// The diagnostic log. INFO and ERROR lines are kept for 24 hours and at most 5 MiB in a file that
// is rewritten whole, at most once a second, on the store's own queue; DEBUG lines stay in memory.
// Callable from any thread; a caller never waits for the disk.
class DiagnosticLogStore {
public:
    static constexpr qsizetype maximumPersistedBytes = 5 * 1024 * 1024;
    static constexpr Duration retention{24LL * 60 * 60 * 1000};
    static constexpr int maximumDebugEntries = 1000;
    static constexpr Duration defaultWriteDelay{1000};
    static constexpr const char* fileName = "diagnostics.log";

    explicit DiagnosticLogStore(QString filePath, const Clock& clock = SystemClock::shared(),
                                Duration writeDelay = defaultWriteDelay);
    DiagnosticLogStore(const DiagnosticLogStore&) = delete;
    DiagnosticLogStore& operator=(const DiagnosticLogStore&) = delete;
    // Writes the lines still waiting for their write before it returns.
    ~DiagnosticLogStore();

    // The process-wide store at the default location, created on first use.
    static DiagnosticLogStore& shared();
    // "diagnostics.log" in the program's state folder.
    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }
    const Clock& clock() const { return m_clock; }

    // Starts reading the file on the store's queue and returns at once.
    void prepare();
    // Adds one line stamped with the store's clock (the message is taken as already redacted).
    void append(DiagnosticLevel level, const QString& message);
    void append(DiagnosticLevel level, const QString& message, const QDateTime& date);
    // Blocks until every persisted line appended before the call is written (or the write failed).
    void flush();
    // Reads the file first when that has not happened yet; may block on the disk.
    DiagnosticLogSnapshot snapshot();

    // How many times the file has been written.
    int fileWriteCount() const { return m_fileWrites.load(); }

    // One stored line: ISO 8601 UTC time with milliseconds, the level in brackets, the message
    // with line breaks and backslashes escaped so that an entry is always one line.
    static QString entryLine(DiagnosticLevel level, const QString& message, const QDateTime& date);
    static QString escapeMessage(const QString& message);

private:
    struct Entry {
        QString line;
        qint64 time = 0; // msecs since the epoch
        qsizetype bytes = 0; // UTF-8 size of line
    };

    void loadIfNeeded();
    void scheduleWriteLocked();
    void waitForWriteTime(std::chrono::steady_clock::time_point deadline);
    void writeFile();

    // Callers hold m_mutex.
    void pushPersistentLocked(Entry entry);
    void popOldestPersistentLocked();
    void rebuildPersistentLocked(std::deque<Entry> entries);
    void trimLocked();
    qsizetype joinedBytesLocked() const;

    const QString m_filePath;
    const Clock& m_clock;
    const Duration m_writeDelay;

    std::mutex m_mutex;
    std::condition_variable m_loadedCondition;
    std::condition_variable m_writeWake;
    std::deque<Entry> m_persistent;
    std::multiset<qint64> m_persistentTimes; // finds an expired line anywhere in the list
    qsizetype m_persistentBytes = 0;
    std::deque<QString> m_ephemeral;
    qint64 m_persistentAppended = 0;
    qint64 m_ephemeralAppended = 0;
    bool m_isLoaded = false;
    bool m_isLoading = false;
    bool m_writeScheduled = false;
    qint64 m_generation = 0;
    int m_urgentRequests = 0;
    bool m_stopping = false;
    std::atomic<int> m_fileWrites{0};

    // Last: destroyed first, so its remaining jobs still see every other member.
    SerialQueue m_queue;
};

} // namespace quaymark
