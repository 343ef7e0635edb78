#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::platform::PlasmaLaunchers {

// A Plasma configuration larger than this is not read.
inline constexpr qint64 maximumFileBytes = 1024 * 1024;

// One launcher of Plasma's task manager: a desktop id, a file of an entry, or a preferred application.
enum class Kind { desktopID, entryFile, preferredFileManager, preferredBrowser };
struct Launcher {
    Kind kind = Kind::desktopID;
    QString value; // the id or the file's path
    bool operator==(const Launcher&) const = default;
};

// The first non-empty `launchers=` line of plasma-org.kde.plasma.desktop-appletsrc, split at
// commas: entries "applications:<id>" (one file name ending ".desktop"), "file://<path>" (of a
// .desktop file) and "preferred://filemanager" or "preferred://browser"; others left out. None
// when no such line exists. At most maximumFileBytes of the text are read.
std::optional<QList<Launcher>> parse(const QByteArray& text);

} // namespace quaymark::platform::PlasmaLaunchers
