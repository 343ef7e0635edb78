#include "Services/TrashService.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace quaymark::TrashService {

QString userTrashDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash/files"));
}

QStringList directories(bool includesVolumeTrashes, const QStringList& volumeRoots, const QString& userTrash)
{
    QStringList result{userTrash};
    if (!includesVolumeTrashes)
        return result;
    const QString folder = QStringLiteral(".Trash-%1/files").arg(::getuid());
    for (const QString& root : volumeRoots) {
        if (root.isEmpty())
            continue;
        const QString trash = QDir(root).filePath(folder);
        if (QFileInfo(trash).isDir())
            result.append(trash);
    }
    return result;
}

} // namespace quaymark::TrashService
