#include "Freedesktop/FreedesktopTrashInfo.hpp"

#include <QList>
#include <QUrl>

namespace quaymark::platform {

namespace {
const char* const kTrashInfoDateFormat = "yyyy-MM-ddThh:mm:ss";
}

namespace {

// The [Trash Info] group's Path and, when asked for, its DeletionDate.
std::optional<FreedesktopTrashInfo> parseTrashInfo(const QByteArray& bytes, bool readsDate)
{
    if (bytes.size() > FreedesktopTrashInfo::maximumBytes)
        return std::nullopt;
    bool inGroup = false;
    std::optional<QString> path;
    QDateTime date;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Path" && !path) {
            const QByteArray decoded = QByteArray::fromPercentEncoding(value);
            if (decoded.isEmpty() || decoded.contains('\0'))
                return std::nullopt;
            path = QString::fromUtf8(decoded);
        } else if (readsDate && key == "DeletionDate" && !date.isValid()) {
            date = QDateTime::fromString(QString::fromLatin1(value), QString::fromLatin1(kTrashInfoDateFormat));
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
    return QByteArray("[Trash Info]\nPath=") + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" + formattedDate + "\n";
}

QByteArray FreedesktopTrashInfo::format() const
{
    return format(path, formatDate(deletionDate));
}

} // namespace quaymark::platform
