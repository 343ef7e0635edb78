#pragma once

#include "Views/Finder/FileList/FinderDrawerFileListRow.hpp"
#include "Files/FileClipboardFormats.hpp"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace quaymark {

// Where a drop on the file list goes and whether it copies or moves.
namespace FinderDrawerFileDropRules {

inline const QString uriListMimeType = QStringLiteral("text/uri-list");

struct Target {
    QUrl destination;
    // The folder row drawn as the drop target; none when the drop goes to the list's own folder.
    std::optional<int> highlightedRow;
    bool operator==(const Target&) const = default;
};

// `row`: the row under the pointer, -1 below the last row or in an empty list. A folder row takes
// the drop (an alias into its target); anything else goes to the list's own folder.
Target dropTarget(const QList<FinderDrawerFileListRow>& rows, const QUrl& currentFolder, int row);

// Ctrl copies, Shift moves; otherwise a drag from inside the program moves within one file system
// and copies across (unknown: moves), and one from another program copies.
bool copies(Qt::KeyboardModifiers modifiers, bool fromInsideProgram, std::optional<bool> sameFileSystem);

// The local file URLs of the drag's text/uri-list.
QList<QUrl> fileURLs(const QMimeData* mime);
// The program's one reader and writer of text/uri-list.
using platform::FileClipboardFormats::parseUriList;
using platform::FileClipboardFormats::uriList;

// Blocking (file system): whether every source lies on the destination's file system; none when
// one of them cannot be read.
std::optional<bool> sameFileSystem(const QList<QUrl>& sources, const QUrl& destination);

} // namespace FinderDrawerFileDropRules

} // namespace quaymark
