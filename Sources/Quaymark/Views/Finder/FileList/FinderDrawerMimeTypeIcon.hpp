#pragma once

#include <QIcon>
#include <QMimeType>
#include <QString>

namespace quaymark {

// The icon theme's picture of a file type, the one lookup the drawer's file icons, file table and
// default-app editor share.
namespace FinderDrawerMimeTypeIcon {
// The type of a file from its name alone (no content is read); a folder is inode/directory, a name
// of no known type application/octet-stream.
QMimeType typeForName(const QString& fileName, bool isDirectory = false);
// The type's own theme icon, its generic one next; null when the theme has neither.
QIcon icon(const QMimeType& type);
// Both: the theme icon of a file by its name.
QIcon iconForName(const QString& fileName, bool isDirectory = false);
} // namespace FinderDrawerMimeTypeIcon

} // namespace quaymark
