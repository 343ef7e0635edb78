#include "Files/ProcFileProcessRecords.hpp"

#include <QFile>
#include <QList>

#include <limits>

#include <unistd.h>

namespace quaymark::platform {

namespace {

// The fields after the name: state is the first, the parent the second, the start the 20th.
constexpr qsizetype procStatParentField = 1;
constexpr qsizetype procStatStartField = 19;
// Seconds since 1970 at the end of the year 9999: a later boot time is no time.
constexpr qint64 procLatestSeconds = 253402300799;

QList<QByteArrayView> procWords(QByteArrayView text, qsizetype most)
{
    QList<QByteArrayView> words;
    qsizetype index = 0;
    while (index < text.size() && words.size() < most) {
        while (index < text.size() && (text[index] == ' ' || text[index] == '\t'))
            ++index;
        const qsizetype start = index;
        while (index < text.size() && text[index] != ' ' && text[index] != '\t' && text[index] != '\n')
            ++index;
        if (index == start)
            break;
        words.append(text.sliced(start, index - start));
    }
    return words;
}

template<typename Number>
std::optional<Number> procNumber(QByteArrayView word)
{
    if (word.isEmpty() || word.size() > 20)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = word.toByteArray().toLongLong(&ok);
    if (!ok || value < qlonglong(std::numeric_limits<Number>::min())
        || (value > 0 && quint64(value) > quint64(std::numeric_limits<Number>::max())))
        return std::nullopt;
    return Number(value);
}

// The one line that starts with `key`, without it; none when no line or more than one does.
std::optional<QByteArrayView> procLine(QByteArrayView text, QByteArrayView key)
{
    std::optional<QByteArrayView> found;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        if (line.startsWith(key)) {
            if (found)
                return std::nullopt;
            found = line.sliced(key.size());
        }
        start = end + 1;
    }
    return found;
}

} // namespace

ProcFileProcessRecords::ProcFileProcessRecords(QString root)
    : m_root(std::move(root)), m_ticksPerSecond(qint64(::sysconf(_SC_CLK_TCK)))
{
}

std::optional<ProcFileProcessRecords::StatFields> ProcFileProcessRecords::parseStat(QByteArrayView text)
{
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || text.indexOf('(') < 0 || text.indexOf('(') > close)
        return std::nullopt;
    const QList<QByteArrayView> words = procWords(text.sliced(close + 1), procStatStartField + 1);
    if (words.size() <= procStatStartField)
        return std::nullopt;
    const auto parent = procNumber<qint32>(words[procStatParentField]);
    const auto start = procNumber<qint64>(words[procStatStartField]);
    if (!parent || !start || *start < 0)
        return std::nullopt;
    return StatFields{*parent, quint64(*start)};
}

std::optional<ProcFileProcessRecords::StatusFields> ProcFileProcessRecords::parseStatus(QByteArrayView text)
{
    const auto parentLine = procLine(text, "PPid:");
    const auto userLine = procLine(text, "Uid:");
    if (!parentLine || !userLine)
        return std::nullopt;
    const QList<QByteArrayView> parentWords = procWords(*parentLine, 2);
    const QList<QByteArrayView> userWords = procWords(*userLine, 2);
    if (parentWords.size() != 1 || userWords.size() < 2)
        return std::nullopt;
    const auto parent = procNumber<qint32>(parentWords[0]);
    const auto user = procNumber<quint32>(userWords[1]);
    if (!parent || *parent < 0 || !user)
        return std::nullopt;
    return StatusFields{*parent, *user};
}

std::optional<qint64> ProcFileProcessRecords::parseBootTime(QByteArrayView text)
{
    const auto line = procLine(text, "btime ");
    if (!line)
        return std::nullopt;
    const QList<QByteArrayView> words = procWords(*line, 1);
    if (words.isEmpty())
        return std::nullopt;
    const auto value = procNumber<qint64>(words[0]);
    if (!value || *value <= 0 || *value > procLatestSeconds)
        return std::nullopt;
    return value;
}

std::optional<QDateTime> ProcFileProcessRecords::startTime(qint64 bootTime, quint64 startTicks, qint64 ticksPerSecond)
{
    // A tick count past a thousand years is no start time.
    constexpr quint64 mostSeconds = 1000ull * 366 * 24 * 3600;
    if (bootTime <= 0 || bootTime > procLatestSeconds || ticksPerSecond <= 0 || startTicks / quint64(ticksPerSecond) > mostSeconds)
        return std::nullopt;
    const qint64 milliseconds = qint64(startTicks / quint64(ticksPerSecond)) * 1000
                                + qint64(startTicks % quint64(ticksPerSecond)) * 1000 / ticksPerSecond;
    return QDateTime::fromMSecsSinceEpoch(bootTime * 1000 + milliseconds, Qt::UTC);
}

std::optional<QByteArray> ProcFileProcessRecords::readBounded(const QString& path, qsizetype limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(limit);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<qint64> ProcFileProcessRecords::bootTime() const
{
    std::call_once(m_bootTimeOnce, [this] {
        if (const auto text = readBounded(m_root + QStringLiteral("/stat"), maximumSystemStatBytes))
            m_bootTime = parseBootTime(*text);
    });
    return m_bootTime;
}

std::optional<ProcFileProcessRecords::StatFields> ProcFileProcessRecords::stat(qint32 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const auto text = readBounded(m_root + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"), maximumProcessFileBytes);
    return text ? parseStat(*text) : std::nullopt;
}

std::optional<ProcessRecord> ProcFileProcessRecords::record(qint32 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const auto status = readBounded(m_root + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/status"), maximumProcessFileBytes);
    const auto fields = status ? parseStatus(*status) : std::nullopt;
    if (!fields)
        return std::nullopt;
    ProcessRecord record{fields->parentPid, fields->userId, std::nullopt};
    // The start time is optional: a process whose stat cannot be read still has its parent.
    if (const auto statFields = stat(pid); statFields)
        if (const auto boot = bootTime())
            record.startTime = startTime(*boot, statFields->startTicks, m_ticksPerSecond);
    return record;
}

} // namespace quaymark::platform
