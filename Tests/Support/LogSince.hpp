#pragma once

#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <algorithm>

namespace quaymark::testing {

// The lines the program logs to its own store from a mark on: taken at construction and again by
// mark(), so that a test sees only its own lines when cases run one after another in one process.
class LogSince {
public:
    LogSince() { mark(); }

    void mark()
    {
        const DiagnosticLogSnapshot now = QuaymarkDiagnostics::store().snapshot();
        m_persistent = now.persistentAppended;
        m_ephemeral = now.ephemeralAppended;
    }

    // The lines appended since the mark, each list oldest first.
    DiagnosticLogSnapshot snapshot() const
    {
        DiagnosticLogSnapshot now = QuaymarkDiagnostics::store().snapshot();
        now.persistentEntries = tail(now.persistentEntries, now.persistentAppended - m_persistent);
        now.ephemeralEntries = tail(now.ephemeralEntries, now.ephemeralAppended - m_ephemeral);
        return now;
    }

    // Writes the persisted lines still waiting, as the program does at exit.
    static void flush() { QuaymarkDiagnostics::flush(); }
    // The file the program's store keeps its persisted lines in.
    static QString filePath() { return QuaymarkDiagnostics::store().filePath(); }

private:
    static QStringList tail(const QStringList& lines, qint64 count)
    {
        const qsizetype kept = std::clamp<qint64>(count, 0, lines.size());
        return lines.mid(lines.size() - kept);
    }

    qint64 m_persistent = 0;
    qint64 m_ephemeral = 0;
};

} // namespace quaymark::testing
