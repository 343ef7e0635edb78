#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"

#include "Foundation/NativePath.hpp"

#include <QList>
#include <QTimeZone>
#include <QtGlobal>

#include <optional>

namespace quaymark::platform {

namespace {
const char* const kTrashInfoDateFormat = "yyyy-MM-ddThh:mm:ss";
}

namespace {

// The system's time zone, looked up again only when TZ changes: a lookup reads the zone's file.
const QTimeZone& systemZone()
{
    struct Known {
        bool looked = false;
        std::optional<QByteArray> tz;
        QTimeZone zone;
    };
    thread_local Known known;
    std::optional<QByteArray> tz;
    if (qEnvironmentVariableIsSet("TZ"))
        tz = qgetenv("TZ");
    if (!known.looked || known.tz != tz)
        known = {true, tz, QTimeZone::systemTimeZone()};
    return known.zone;
}

// "yyyy-MM-ddThh:mm:ss" in the system's time zone; invalid otherwise. Read by hand: the general
// date parser asks the C library's time zone, a file lookup, for every date.
QDateTime parseDeletionDate(QByteArrayView text)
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
    return QDateTime(date, time, systemZone());
}

// The [Trash Info] group's Path and, when asked for, its DeletionDate.
std::optional<FreedesktopTrashInfo> parseTrashInfo(const QByteArray& bytes, bool readsDate)
{
    if (bytes.size() > FreedesktopTrashInfo::maximumBytes)
        return std::nullopt;
    bool inGroup = false;
    std::optional<QString> path;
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
        if (key == "Path" && !path) {
            const QByteArray decoded = QByteArray::fromPercentEncoding(value.toByteArray());
            if (decoded.isEmpty() || decoded.contains('\0'))
                return std::nullopt;
            path = NativePath::fromNative(decoded);
        } else if (readsDate && key == "DeletionDate" && !date.isValid()) {
            date = parseDeletionDate(value);
        }
    }
    if (!path)
        return std::nullopt;
    return FreedesktopTrashInfo{*path, date};
}

} // namespace

std::optional<FreedesktopTrashInfo> FreedesktopTrashInfo::parse(const QByteArray& bytes)
{
    return parseTrashInfo(bytes, true);
}

std::optional<QString> FreedesktopTrashInfo::parsePath(const QByteArray& bytes)
{
    const auto info = parseTrashInfo(bytes, false);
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
