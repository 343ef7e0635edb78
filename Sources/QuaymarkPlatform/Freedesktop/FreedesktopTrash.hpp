#pragma once

#include <QDateTime>
#include <QString>

#include <expected>

namespace quaymark::platform {

// Moving one item to the freedesktop.org Trash: the home Trash when the item lies on the home
// Trash's file system, else "$topdir/.Trash-$uid" of the item's file system. The ".trashinfo"
// file is created exclusively first and claims the name; the item is then renamed into "files"
// without replacing anything, and on failure the info file is removed again. Blocking.
namespace FreedesktopTrash {

// Names tried per item ("name", "name.2", ...) before giving up with EEXIST.
inline constexpr int kMaximumNameAttempts = 1000;

// The info file's text for the original path (absolute, or relative to the volume's top folder).
QByteArray infoText(const QString& originalPath, const QDateTime& deletionDate);

// Moves the item at the absolute path; `homeTrash` is the home Trash folder (holding "files" and
// "info"). The item's new path in the Trash, or the errno value of the failure.
std::expected<QString, int> moveToTrash(const QString& path, const QString& homeTrash,
                                        const QDateTime& deletionDate = QDateTime::currentDateTime());

} // namespace FreedesktopTrash

} // namespace quaymark::platform
