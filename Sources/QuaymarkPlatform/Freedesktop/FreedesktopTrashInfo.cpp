#include "Freedesktop/FreedesktopTrashInfo.hpp"

#include <QList>
#include <QUrl>

namespace quaymark::platform {

namespace {
const char* const kTrashInfoDateFormat = "yyyy-MM-ddThh:mm:ss";
}

std::optional<FreedesktopTrashInfo> FreedesktopTrashInfo::parse(const QByteArray& bytes)
{
    if (bytes.size() > maximumBytes)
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
        } else if (key == "DeletionDate" && !date.isValid()) {
            date = QDateTime::fromString(QString::fromLatin1(value), QString::fromLatin1(kTrashInfoDateFormat));
        }
    }
    if (!path)
        return std::nullopt;
    return FreedesktopTrashInfo{*path, date};
}

QByteArray FreedesktopTrashInfo::format() const
{
    return QByteArray("[Trash Info]\nPath=") + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate="
        + deletionDate.toString(QString::fromLatin1(kTrashInfoDateFormat)).toLatin1() + "\n";
}

} // namespace quaymark::platform
