#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

// A plain-text trace of the main panel's and the tile magnifier's hover handling, one line per
// event ("08:15:30.250 message", UTC). Appends run on a serial writer queue in call order. The file
// is capped: once it reaches the cap it is moved to "<name>.1" (replacing the previous one) and a
// new file is started.
class HoverDiagnosticsLog {
public:
    static constexpr qint64 kMaximumBytes = 2 * 1024 * 1024;

    explicit HoverDiagnosticsLog(QString filePath, const Clock& clock = SystemClock::shared(),
                                 qint64 maximumBytes = kMaximumBytes);
    ~HoverDiagnosticsLog();

    const QString& filePath() const { return m_filePath; }
    QString rotatedFilePath() const { return m_filePath + QStringLiteral(".1"); }

    // Stamps the line now and appends it on the writer queue; returns at once.
    void log(const QString& message);
    // Blocks until every line logged before the call is written.
    void waitUntilWritten();

    static QString line(const QDateTime& time, const QString& message);

private:
    void append(const QByteArray& bytes);

    const QString m_filePath;
    const Clock& m_clock;
    const qint64 m_maximumBytes;
    bool m_folderPrepared = false; // writer queue only
    SerialQueue m_queue;
};

// The process-wide hover trace: "hover-diag.log" in the program's state folder.
namespace HoverDiagnostics {

QString defaultFilePath();
HoverDiagnosticsLog& shared();
// Sends the trace elsewhere (tests); nullptr returns to the shared log. Must outlive its use.
void install(HoverDiagnosticsLog* log);

void log(const QString& message);
// A mouse event the main panel received latenessMs after it happened (both times from one
// clock): logs "event <type> delivered <n> ms late" when that is more than 100 ms; true if logged.
bool noteMouseEventLateness(int eventType, double latenessMs);
// How long ago an input event with the window system's time stamp `eventTimestampMs` happened, at
// the monotonic time `monotonicNowMs`. X servers and Wayland compositors stamp events with the
// monotonic clock in milliseconds, cut to 32 bits; the difference is taken with that wrap. Nothing
// when the stamp lies ahead or more than a minute back: then the stamp has another reference (a
// remote server, a synthetic event) and says nothing about lateness.
std::optional<double> eventLatenessMs(quint64 eventTimestampMs, qint64 monotonicNowMs);
// The monotonic clock the window systems stamp input events with, in milliseconds.
qint64 monotonicMilliseconds();
// The lateness of a mouse event the main panel received, noted as noteMouseEventLateness does.
bool notePanelMouseEvent(int eventType, quint64 eventTimestampMs);
void magnified(const QString& key);
void released(const QString& key, bool cleared);

} // namespace HoverDiagnostics

} // namespace quaymark
