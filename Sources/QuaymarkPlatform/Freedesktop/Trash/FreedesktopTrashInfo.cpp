#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"

#include "Foundation/NativePath.hpp"

#include <QHash>
#include <QList>
#include <QTimeZone>
#include <QtGlobal>

#include <optional>

namespace quaymark::platform {

namespace {
const char* const kTrashInfoDateFormat = "yyyy-MM-ddThh:mm:ss";
}

namespace {

// The system's time zone, looked up again only when TZ changes (a lookup reads the zone's file),
// and for the local days asked their offset from UTC when it holds the whole day.
struct ZoneDays {
    // Days kept at most: a Trash's items fall on far fewer.
    static constexpr qsizetype maximumDays = 4096;

    bool looked = false;
    std::optional<QByteArray> tz;
    QTimeZone zone;
    QHash<qint64, std::optional<int>> days; // by Julian day; none: the offset changes near that day

    // The offset of every local time of the day, when one offset holds from two days before it
    // to two days after it (no transition of the zone there).
    std::optional<int> steadyOffset(const QDate& day)
    {
        const qint64 julianDay = day.toJulianDay();
        if (const auto known = days.constFind(julianDay); known != days.constEnd())
            return *known;
        std::optional<int> offset;
        if (zone.isValid() && zone.hasTransitions()) {
            constexpr qint64 secondsPerDay = 24 * 60 * 60;
            const qint64 localStart = (julianDay - QDate(1970, 1, 1).toJulianDay()) * secondsPerDay;
            const QDateTime from = QDateTime::fromSecsSinceEpoch(localStart - 2 * secondsPerDay, Qt::UTC);
            const QTimeZone::OffsetData next = zone.nextTransition(from);
            if (!next.atUtc.isValid() || next.atUtc.toSecsSinceEpoch() >= localStart + 3 * secondsPerDay)
                offset = zone.offsetFromUtc(from);
        }
        if (days.size() >= maximumDays)
            days.clear();
        days.insert(julianDay, offset);
        return offset;
    }
};

ZoneDays& systemZoneDays()
{
    thread_local ZoneDays known;
    std::optional<QByteArray> tz;
    if (qEnvironmentVariableIsSet("TZ"))
        tz = qgetenv("TZ");
    if (!known.looked || known.tz != tz)
        known = ZoneDays{true, tz, QTimeZone::systemTimeZone()};
    return known;
}

// "yyyy-MM-ddThh:mm:ss" in the system's time zone; invalid otherwise. Read by hand: the general
// date parser asks the C library's time zone, a file lookup, for every date. `asInstant`: the
// moment in UTC, which on a day of one offset needs no look-up in the zone.
QDateTime parseDeletionDate(QByteArrayView text, bool asInstant)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return {};
    bool digits = true;
    const auto number = [&](qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                digits = false;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!digits || !date.isValid() || !time.isValid())
        return {};
    ZoneDays& zone = systemZoneDays();
    if (asInstant) {
        if (const std::optional<int> offset = zone.steadyOffset(date)) {
            const qint64 local = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 24 * 60 * 60 + time.msecsSinceStartOfDay() / 1000;
            return QDateTime::fromSecsSinceEpoch(local - *offset, Qt::UTC);
        }
        // A time the zone skips stays invalid, as parse() gives it.
        const QDateTime zoned(date, time, zone.zone);
        return zoned.isValid() ? zoned.toUTC() : zoned;
    }
    return QDateTime(date, time, zone.zone);
}

enum class TrashInfoPart { all, path, instant };

// QByteArray::fromPercentEncoding(value) is not empty and holds no NUL, told without decoding.
// It turns '%' and the two bytes after it (when there are two) into ((a << 4) | b), a and b the
// bytes' hex values, other bytes as they are; some bytes stay some bytes. That is NUL only for a
// second byte of '0' or NUL after a first whose low four bits are zero.
bool isUsablePercentEncodedPath(QByteArrayView value)
{
    if (value.isEmpty())
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\0')
            return false;
        if (value[i] == '%' && i + 2 < value.size()) {
            if ((value[i + 1] & 0x0F) == 0 && (value[i + 2] == '0' || value[i + 2] == '\0'))
                return false;
            i += 2;
        }
    }
    return true;
}

// The [Trash Info] group's Path and, when asked for, its DeletionDate; for `instant` the Path is
// only checked, not decoded, and the date is its moment in UTC.
std::optional<FreedesktopTrashInfo> parseTrashInfo(QByteArrayView bytes, TrashInfoPart part)
{
    if (bytes.size() > FreedesktopTrashInfo::maximumBytes)
        return std::nullopt;
    bool inGroup = false;
    bool hasPath = false;
    QString path;
    QDateTime date;
    // Lines are read in place: a Trash of many items reads many of these files.
    QByteArrayView rest(bytes);
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView rawLine = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        const QByteArrayView line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArrayView key = line.first(equals).trimmed();
        const QByteArrayView value = line.sliced(equals + 1).trimmed();
        if (key == "Path" && !hasPath) {
            if (part == TrashInfoPart::instant) {
                if (!isUsablePercentEncodedPath(value))
                    return std::nullopt;
            } else {
                const QByteArray decoded = QByteArray::fromPercentEncoding(value.toByteArray());
                if (decoded.isEmpty() || decoded.contains('\0'))
                    return std::nullopt;
                path = NativePath::fromNative(decoded);
            }
            hasPath = true;
        } else if (part != TrashInfoPart::path && key == "DeletionDate" && !date.isValid()) {
            date = parseDeletionDate(value, part == TrashInfoPart::instant);
        }
    }
    if (!hasPath)
        return std::nullopt;
    return FreedesktopTrashInfo{path, date};
}

} // namespace

std::optional<FreedesktopTrashInfo> FreedesktopTrashInfo::parse(const QByteArray& bytes)
{
    return parseTrashInfo(bytes, TrashInfoPart::all);
}

std::optional<QDateTime> FreedesktopTrashInfo::parseDeletionInstant(QByteArrayView bytes)
{
    const auto info = parseTrashInfo(bytes, TrashInfoPart::instant);
    return info ? std::optional<QDateTime>(info->deletionDate) : std::nullopt;
}

std::optional<QString> FreedesktopTrashInfo::parsePath(const QByteArray& bytes)
{
    const auto info = parseTrashInfo(bytes, TrashInfoPart::path);
    return info ? std::optional<QString>(info->path) : std::nullopt;
}

QByteArray FreedesktopTrashInfo::formatDate(const QDateTime& date)
{
    return date.toString(QString::fromLatin1(kTrashInfoDateFormat)).toLatin1();
}

QByteArray FreedesktopTrashInfo::format(const QString& path, const QByteArray& formattedDate)
{
    return QByteArray("[Trash Info]\nPath=") + NativePath::toNative(path).toPercentEncoding("/") + "\nDeletionDate=" + formattedDate + "\n";
}

QByteArray FreedesktopTrashInfo::format() const
{
    return format(path, formatDate(deletionDate));
}

} // namespace quaymark::platform
