#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quaymark::platform {

// One line of GTK's bookmarks file: a local folder and the label the user gave it (empty: none).
struct GtkBookmark {
    QString path;
    QString label;

    bool operator==(const GtkBookmark&) const = default;
};

// The bookmarks of GTK file choosers and file managers ("gtk-3.0/bookmarks" in the configuration
// folder): one "file://" URL a line, percent-encoded, optionally followed by a space and a label.
namespace GtkBookmarks {

// Bounds of one read: bytes of the file, bookmarks kept.
inline constexpr qsizetype kMaximumFileBytes = 256 * 1024;
inline constexpr qsizetype kMaximumBookmarks = 256;

// The local bookmarks in file order: absolute paths with "." and ".." resolved, each once (the first
// wins). Other schemes, remote hosts, relative or empty paths and malformed lines are skipped.
QList<GtkBookmark> parse(const QByteArray& contents);

// The bookmarks file below a configuration folder.
QString filePath(const QString& configHome);

// The file's bookmarks; none when it is missing, unreadable or larger than the bound.
QList<GtkBookmark> read(const QString& configHome);

} // namespace GtkBookmarks

} // namespace quaymark::platform
