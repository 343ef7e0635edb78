#include "Services/Trash/TrashInfoParser.hpp"

#include <QList>
#include <QStringView>

#include <cmath>
#include <limits>

namespace quaymark::TrashInfoParser {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Digits, one optional leading sign, nothing else.
bool isDecimalInteger(QStringView text)
{
    const QStringView digits = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? text.sliced(1) : text;
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A decimal number: sign, digits with at most one point, an optional exponent; nothing else.
bool isDecimalNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++digits;
        else if (text[i] == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            ++i;
        const qsizetype exponentStart = i;
        while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}

} // namespace

std::optional<qint64> parseBytes(const QString& line)
{
    if (isDecimalInteger(line)) {
        bool ok = false;
        const qint64 value = line.toLongLong(&ok, 10);
        if (ok)
            return value;
    }
    if (!isDecimalNumber(line))
        return std::nullopt;
    bool ok = false;
    const double value = line.toDouble(&ok);
    // 2^63 is the first value a signed 64-bit integer cannot hold.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    const double rounded = std::round(value);
    if (rounded >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(rounded);
}

std::optional<TrashInfo> parse(const QString& output)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= output.size(); ++i) {
        if (i == output.size() || isLineBreak(output.at(i))) {
            if (i > start)
                pieces.append(QStringView(output).sliced(start, i - start).trimmed());
            start = i + 1;
            if (pieces.size() > 2)
                return std::nullopt;
        }
    }
    if (pieces.size() != 2 || !isDecimalInteger(pieces[0]))
        return std::nullopt;
    bool ok = false;
    const int count = pieces[0].toInt(&ok, 10);
    const auto bytes = parseBytes(pieces[1].toString());
    if (!ok || !bytes || count < 0 || *bytes < 0)
        return std::nullopt;
    return TrashInfo{count, *bytes};
}

} // namespace quaymark::TrashInfoParser
