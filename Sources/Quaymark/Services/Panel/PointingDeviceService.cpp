#include "Services/Panel/PointingDeviceService.hpp"

#include <QDir>
#include <QFile>

namespace quaymark {

namespace {

// The list is a few kilobytes; anything far larger is not the kernel's.
constexpr qint64 kPointingDeviceListLimit = 1024 * 1024;

struct PointingDeviceEntry {
    QString name;
    bool hasMouseHandler = false;
    bool hasRelativeXY = false;
};

QString pointingDeviceValue(QStringView line, QStringView key)
{
    return line.mid(key.size()).trimmed().toString();
}

// "N: Name="Logitech USB Optical Mouse"" gives the text between the quotes.
QString pointingDeviceName(QStringView line)
{
    QString value = pointingDeviceValue(line, u"N: Name=");
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// "H: Handlers=mouse0 event5": a mousedev handler is what pointing devices get.
bool pointingDeviceHasMouseHandler(QStringView line)
{
    const QString handlers = pointingDeviceValue(line, u"H: Handlers=");
    for (const QString& handler : handlers.split(u' ', Qt::SkipEmptyParts)) {
        if (!handler.startsWith(u"mouse"))
            continue;
        bool numbered = false;
        handler.mid(5).toInt(&numbered);
        if (numbered)
            return true;
    }
    return false;
}

// "B: REL=903": a bitmask in hexadecimal words, lowest word last; bits 0 and 1 are the X and Y axes.
bool pointingDeviceHasRelativeXY(QStringView line)
{
    const QStringList words = pointingDeviceValue(line, u"B: REL=").split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    bool ok = false;
    const qulonglong lowest = words.last().toULongLong(&ok, 16);
    return ok && (lowest & 0x3) == 0x3;
}

} // namespace

QStringList PointingDeviceService::parsePointingDeviceNames(QStringView devicesText)
{
    QStringList names;
    PointingDeviceEntry entry;
    bool inEntry = false;
    const auto finish = [&] {
        if (inEntry && (entry.hasMouseHandler || entry.hasRelativeXY) && !entry.name.isEmpty())
            names.append(entry.name);
        entry = {};
        inEntry = false;
    };
    for (QStringView line : devicesText.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty()) {
            finish();
            continue;
        }
        inEntry = true;
        if (line.startsWith(u"N: Name="))
            entry.name = pointingDeviceName(line);
        else if (line.startsWith(u"H: Handlers="))
            entry.hasMouseHandler = pointingDeviceHasMouseHandler(line);
        else if (line.startsWith(u"B: REL="))
            entry.hasRelativeXY = pointingDeviceHasRelativeXY(line);
    }
    finish();
    return names;
}

std::expected<QStringList, QString> PointingDeviceService::pointingDeviceNames(const QString& rootFolder)
{
    QFile file(QDir(rootFolder).filePath(QString::fromLatin1(inputDevicesPath)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::unexpected(file.errorString());
    const QByteArray data = file.read(kPointingDeviceListLimit);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    return parsePointingDeviceNames(QString::fromUtf8(data));
}

bool PointingDeviceService::hasMouse(const QString& rootFolder)
{
    const auto names = pointingDeviceNames(rootFolder);
    if (!names)
        return false;
    for (const QString& name : *names)
        if (name.contains(u"mouse", Qt::CaseInsensitive))
            return true;
    return false;
}

bool PointingDeviceService::hasMouse()
{
    return hasMouse(QStringLiteral("/"));
}

} // namespace quaymark
