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

// The line that starts with `key`, without it.
std::optional<QByteArrayView> procLine(QByteArrayView text, QByteArrayView key)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        if (line.startsWith(key))
            return line.sliced(key.size());
        start = end + 1;
    }
    return std::nullopt;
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

std::optional<quint32> ProcFileProcessRecords::parseStatusUserId(QByteArrayView text)
{
    const auto line = procLine(text, "Uid:");
    if (!line)
        return std::nullopt;
    const QList<QByteArrayView> words = procWords(*line, 2);
    if (words.size() < 2)
        return std::nullopt;
    return procNumber<quint32>(words[1]);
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

std::optional<ProcessRecord> ProcFileProcessRecords::record(qint32 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const QString folder = m_root + QLatin1Char('/') + QString::number(pid);
    const auto stat = readBounded(folder + QStringLiteral("/stat"), maximumProcessFileBytes);
    const auto status = readBounded(folder + QStringLiteral("/status"), maximumProcessFileBytes);
    if (!stat || !status)
        return std::nullopt;
    const auto fields = parseStat(*stat);
    const auto user = parseStatusUserId(*status);
    if (!fields || !user)
        return std::nullopt;
    ProcessRecord record{fields->parentPid, *user, std::nullopt};
    if (const auto boot = bootTime())
        record.startTime = startTime(*boot, fields->startTicks, m_ticksPerSecond);
    return record;
}

} // namespace quaymark::platform
