#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace quaymark::testing {

// Removes the Trash whose files folder a test made for itself, and nothing else: a case skipped or
// failed before it made one leaves an empty path (whose folder is the working directory) or the
// user's own Trash, which a test never removes.
inline void removeOwnTrash(const QString& trashFiles)
{
    const QString files = QDir::cleanPath(trashFiles);
    const QString temporary = QDir::cleanPath(QDir::tempPath());
    if (trashFiles.isEmpty() || !files.startsWith(temporary + u'/'))
        return;
    const QString trash = QFileInfo(files).absolutePath();
    if (trash != temporary)
        QDir(trash).removeRecursively();
}

} // namespace quaymark::testing
