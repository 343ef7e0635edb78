#include "Freedesktop/Applications/GnomeApplicationState.hpp"

#include <QFile>
#include <QXmlStreamReader>

namespace quaymark::platform::gnome_application_state {

namespace {
// Seconds since 1970 within the years a date can hold sensibly (to 9999).
constexpr qint64 latestLastSeenSeconds = 253402300799;
} // namespace

QHash<QString, QDateTime> parse(const QByteArray& contents)
{
    QHash<QString, QDateTime> seen;
    if (contents.size() > maximumBytes)
        return seen;
    QXmlStreamReader xml(contents);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("application"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString id = attributes.value(QLatin1String("id")).toString();
        bool ok = false;
        const qint64 seconds = attributes.value(QLatin1String("last-seen")).toLongLong(&ok);
        if (!ok || id.isEmpty() || id.size() > maximumIDLength || seconds <= 0 || seconds > latestLastSeenSeconds)
            continue;
        const QDateTime date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        const auto found = seen.find(id);
        if (found != seen.end()) {
            if (date > *found)
                *found = date;
        } else if (seen.size() < maximumApplications) {
            seen.insert(id, date);
        }
    }
    return seen;
}

QHash<QString, QDateTime> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumBytes)
        return {};
    return parse(file.read(maximumBytes + 1));
}

QString pathIn(const QString& dataHome)
{
    return dataHome + QStringLiteral("/gnome-shell/application_state");
}

} // namespace quaymark::platform::gnome_application_state
