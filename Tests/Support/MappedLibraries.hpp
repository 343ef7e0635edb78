#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace quaymark::testing {

// Whether this process has a library mapped whose file name begins with `prefix`
// ("libpoppler"), read from /proc/self/maps.
inline bool mapsLibrary(const QByteArray& prefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0 && line.mid(slash + 1).startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace quaymark::testing
