#pragma once

#include <QString>
#include <QStringList>

namespace quaymark {

// Where the Trash folders of this desktop are (the freedesktop.org Trash).
namespace TrashService {

// The user's own Trash: "Trash/files" in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share).
QString userTrashDirectory();

// The user's Trash folder and, when includesVolumeTrashes is true, the Trash folder of each given
// volume root (".Trash-<uid>/files" in it) where that folder exists.
QStringList directories(bool includesVolumeTrashes, const QStringList& volumeRoots,
                        const QString& userTrash = userTrashDirectory());

} // namespace TrashService
} // namespace quaymark
