#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

namespace quaymark::platform {

// GNOME Shell's record of application use (~/.local/share/gnome-shell/application_state): XML
// with one <application id="x.desktop" last-seen="seconds since 1970"/> per application, inside
// <context> elements. The latest last-seen per desktop file id.
namespace gnome_application_state {

// A larger file is not read; at most this many applications are kept.
inline constexpr qsizetype maximumBytes = 1024 * 1024;
inline constexpr int maximumApplications = 4096;
// An id longer than this is no desktop file id.
inline constexpr qsizetype maximumIDLength = 512;

// Broken XML keeps what was read before the fault.
QHash<QString, QDateTime> parse(const QByteArray& contents);
// The file's use dates; empty when it is missing, too large or unreadable.
QHash<QString, QDateTime> read(const QString& path);
// Where GNOME Shell keeps the file under a data home ($XDG_DATA_HOME).
QString pathIn(const QString& dataHome);

} // namespace gnome_application_state

} // namespace quaymark::platform
