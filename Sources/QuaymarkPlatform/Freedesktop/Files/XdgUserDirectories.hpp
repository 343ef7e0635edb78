#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace quaymark::platform {

// The user's standard folders as xdg-user-dirs records them ("user-dirs.dirs" in the configuration
// folder): lines XDG_<NAME>_DIR="$HOME/<path>" or XDG_<NAME>_DIR="/<path>". The file is parsed,
// never evaluated: any other form of value is skipped.
namespace XdgUserDirectories {

inline constexpr qsizetype kMaximumFileBytes = 64 * 1024;
inline constexpr qsizetype kMaximumEntries = 64;

// Name (as "DOWNLOAD", "DESKTOP") to absolute path, "." and ".." resolved. A folder that is the
// home folder itself means "not set" and is left out; a later line for a name wins.
QHash<QString, QString> parse(const QByteArray& contents, const QString& homePath);

// The configuration folder: $XDG_CONFIG_HOME when it is absolute, else home/.config.
QString configHome(const QString& homePath);
// Another program's configuration home below `homePath`: configHome() where `homePath` is the
// user's own home ($HOME), else homePath/.config (a home the program writes or a test's).
QString configHomeBelow(const QString& homePath);

// Parsed "user-dirs.dirs" of the configuration folder; empty when it is missing or unreadable.
QHash<QString, QString> read(const QString& configHome, const QString& homePath);

// The whole file when it exists, is a regular file and holds at most maximumBytes.
std::optional<QByteArray> readSmallFile(const QString& path, qsizetype maximumBytes);

} // namespace XdgUserDirectories

} // namespace quaymark::platform
