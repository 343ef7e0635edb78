#pragma once

#include "Freedesktop/Volumes/UDisks2Inventory.hpp"

#include <QByteArray>
#include <QString>

namespace quaymark::platform::testing {

// A compact text form of UDisks2's objects, one property a line:
//   <object> <interface> [<property> <type> <value>]
// object and interface may drop their "/org/freedesktop/UDisks2/" and "org.freedesktop.UDisks2."
// prefixes; type is s, b, t, o, ay (a path, NUL added) or aay (paths split at "|"). "#" starts a
// comment line. Ill-formed lines are skipped.
inline UDisks2Objects udisks2ObjectsFromText(const QByteArray& text)
{
    const auto object = [](const QString& name) {
        return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/org/freedesktop/UDisks2/") + name;
    };
    UDisks2Objects objects;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QString interface =
            fields[1].contains(QLatin1Char('.')) ? fields[1] : QStringLiteral("org.freedesktop.UDisks2.") + fields[1];
        QVariantMap& properties = objects[object(fields[0])][interface];
        if (fields.size() < 4)
            continue;
        const QString& type = fields[3];
        // The value is the rest of the line after the type (it may hold spaces).
        const QString value = line.section(QLatin1Char(' '), 4, -1, QString::SectionSkipEmpty);
        QVariant v;
        if (type == QLatin1String("s"))
            v = value;
        else if (type == QLatin1String("b"))
            v = value == QLatin1String("true");
        else if (type == QLatin1String("t"))
            v = value.toULongLong();
        else if (type == QLatin1String("o"))
            v = object(value);
        else if (type == QLatin1String("ay"))
            v = value.toUtf8() + '\0';
        else if (type == QLatin1String("aay")) {
            QByteArrayList list;
            for (const QString& path : value.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                list.append(path.toUtf8() + '\0');
            v = QVariant::fromValue(list);
        } else
            continue;
        properties.insert(fields[2], v);
    }
    return objects;
}

} // namespace quaymark::platform::testing
