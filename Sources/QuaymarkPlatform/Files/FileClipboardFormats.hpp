#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace quaymark::platform {

// The two forms in which desktop file managers put files on the clipboard: "text/uri-list"
// (one URI a line, CR LF, "#" lines are comments) and "x-special/gnome-copied-files" (a first
// line "copy" or "cut", then one URI a line). Readers take what another program wrote: they keep
// only absolute local file URLs, at most `maximumURLs` of them, and read at most `maximumBytes`.
namespace FileClipboardFormats {

inline constexpr const char* uriListType = "text/uri-list";
inline constexpr const char* gnomeCopiedFilesType = "x-special/gnome-copied-files";

inline constexpr int maximumURLs = 10000;
inline constexpr qsizetype maximumBytes = 4 * 1024 * 1024;

QList<QUrl> parseUriList(const QByteArray& bytes);

struct CopiedFiles {
    bool isCut = false;
    QList<QUrl> urls;

    bool operator==(const CopiedFiles&) const = default;
};
// None unless the first line is "copy" or "cut".
std::optional<CopiedFiles> parseGnomeCopiedFiles(const QByteArray& bytes);

QByteArray uriList(const QList<QUrl>& urls);
QByteArray gnomeCopiedFiles(const QList<QUrl>& urls, bool isCut = false);

// The file URLs on the clipboard's data: the copied-files form first, else the URI list.
QList<QUrl> fileURLs(const QMimeData* data);
// Clipboard data holding the files in both forms, and their paths as plain text.
QMimeData* mimeData(const QList<QUrl>& urls, bool isCut = false);

} // namespace FileClipboardFormats

} // namespace quaymark::platform
