#include "Support/HoverDiagnostics.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <atomic>
#include <chrono>

namespace quaymark {

HoverDiagnosticsLog::HoverDiagnosticsLog(QString filePath, const Clock& clock, qint64 maximumBytes)
    : m_filePath(std::move(filePath)), m_clock(clock), m_maximumBytes(maximumBytes),
      m_queue(QStringLiteral("Quaymark.HoverDiagnostics"))
{
}

HoverDiagnosticsLog::~HoverDiagnosticsLog()
{
    m_queue.waitUntilIdle();
}

QString HoverDiagnosticsLog::line(const QDateTime& time, const QString& message)
{
    return time.toUTC().toString(QStringLiteral("HH:mm:ss.zzz")) + u' ' + message + u'\n';
}

void HoverDiagnosticsLog::log(const QString& message)
{
    QByteArray bytes = line(m_clock.now(), message).toUtf8();
    m_queue.async([this, bytes = std::move(bytes)] { append(bytes); });
}

void HoverDiagnosticsLog::waitUntilWritten()
{
    m_queue.waitUntilIdle();
}

void HoverDiagnosticsLog::append(const QByteArray& bytes)
{
    if (!m_folderPrepared) {
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        m_folderPrepared = true;
    }
    const QFileInfo info(m_filePath);
    if (info.exists() && info.size() > 0 && info.size() + bytes.size() > m_maximumBytes) {
        QFile::remove(rotatedFilePath());
        QFile::rename(m_filePath, rotatedFilePath());
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a lost line; the trace never fails its caller
    file.write(bytes);
}

namespace HoverDiagnostics {

namespace {
std::atomic<HoverDiagnosticsLog*> installed{nullptr};
}

QString defaultFilePath()
{
    return QuaymarkFolders::fromEnvironment().hoverLogFile();
}

HoverDiagnosticsLog& shared()
{
    if (HoverDiagnosticsLog* log = installed.load())
        return *log;
    static HoverDiagnosticsLog log(defaultFilePath());
    return log;
}

void install(HoverDiagnosticsLog* log)
{
    installed.store(log);
}

void log(const QString& message)
{
    shared().log(message);
}

bool noteMouseEventLateness(int eventType, double latenessMs)
{
    if (!(latenessMs > 100.0))
        return false;
    log(QStringLiteral("event %1 delivered %2 ms late").arg(eventType).arg(static_cast<qint64>(latenessMs)));
    return true;
}

qint64 monotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::optional<double> eventLatenessMs(quint64 eventTimestampMs, qint64 monotonicNowMs)
{
    constexpr quint64 wrap = quint64(1) << 32;
    constexpr quint64 plausible = 60'000;
    const quint64 now = quint64(monotonicNowMs) % wrap;
    const quint64 stamp = eventTimestampMs % wrap;
    const quint64 behind = (now + wrap - stamp) % wrap;
    if (behind > plausible)
        return std::nullopt;
    return double(behind);
}

bool notePanelMouseEvent(int eventType, quint64 eventTimestampMs)
{
    const auto lateness = eventLatenessMs(eventTimestampMs, monotonicMilliseconds());
    return lateness && noteMouseEventLateness(eventType, *lateness);
}

void magnified(const QString& key)
{
    log(QStringLiteral("enter ") + key);
}

void released(const QString& key, bool cleared)
{
    log(QStringLiteral("exit ") + key + QStringLiteral(" cleared=") + (cleared ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace HoverDiagnostics

} // namespace quaymark
