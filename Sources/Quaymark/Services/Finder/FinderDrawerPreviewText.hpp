#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Models/Finder/FinderDrawerPreviewItem.hpp"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// The total size of a multiple selection as the inspector keeps it.
struct FinderDrawerMultipleSelectionSizeState {
    QString selectionID;
    std::optional<qint64> totalSize; // absent while calculating
    bool isCalculating = false;
    bool hasUnreadableItems = false;

    bool operator==(const FinderDrawerMultipleSelectionSizeState&) const = default;
};

// The colours of tag chips: Finder's label colours, else the secondary label colour.
enum class FinderDrawerTagColor { gray, green, purple, blue, yellow, red, orange, secondaryLabel };

// The inspector's rules that need no widget: preview items, selection identities, the texts of
// the multiple preview, the location path, tag colours and the rename stem.
namespace FinderDrawerPreviewText {

// The item as the inspector sees it; reads the file's type, size and date (one status query).
FinderDrawerPreviewItem previewItem(const FinderDrawerFileItem& fileItem);
// The file item a picture is asked for.
FinderDrawerFileItem fileItem(const FinderDrawerPreviewItem& item);
// The localised type description of a file by its name; "Folder" or "File" when there is none.
QString kindText(const QString& path, bool isDirectory, bool exists);

// Identifiers joined with "|".
QString multipleSelectionID(const QList<FinderDrawerPreviewItem>& items);
// The single preview's load identity: the id, "|", the tag names joined with ",".
QString singleLoadID(const FinderDrawerPreviewItem& item);
// "3 files", "2 folders", "2 files, 1 folder".
QString countText(const QList<FinderDrawerPreviewItem>& items);
QString byteCountText(qint64 bytes);
QString multipleSelectionSummary(const QList<FinderDrawerPreviewItem>& items,
                                 const std::optional<FinderDrawerMultipleSelectionSizeState>& state);
// The size state a selection of plain files with known sizes has at once; none otherwise.
std::optional<FinderDrawerMultipleSelectionSizeState> immediateSizeState(const QList<FinderDrawerPreviewItem>& items);

// The folders from "/" down to the one holding the item.
QList<QUrl> locationComponents(const QUrl& url);
// The name a folder of the path is shown by: the volume's for "/", else its last component.
QString componentDisplayName(const QUrl& folder);

// Tag names without their label line, trimmed, empty ones dropped.
QStringList cleanFinderTags(const QStringList& tags);
FinderDrawerTagColor colorForLabelNumber(int labelNumber);
// The label number when above 0, else the colour's name in English or Chinese (exactly).
FinderDrawerTagColor tagColor(const QString& name, int labelNumber);

// The name a commit gives, or none when it renames nothing.
std::optional<QString> committedName(const QString& draft, const QString& currentName);

} // namespace FinderDrawerPreviewText

} // namespace quaymark
