#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// What the drawer does for its file list: the list's rows, menu, drops and rename call these.
// An absent callback switches its feature off.
struct FinderDrawerFileListCallbacks {
    using Items = QList<FinderDrawerFileItem>;
    using Urls = QList<QUrl>;

    std::function<void(const Urls&)> openItems;
    std::function<void(const FinderDrawerFileItem&)> enterFolder;
    std::function<void(const Items&)> selectItems;
    std::function<void(const Items&)> copyItems;
    std::function<void(const Items&)> duplicateItems;
    std::function<void(const Items&)> createFolderWithSelectedItems;
    std::function<void(const Items&)> shareItems;
    std::function<void(const Items&)> moveItems;
    std::function<void(const Items&)> chooseMoveDestination;
    std::function<void(const Items&)> moveToTrash;
    // `refused` (may be empty) tells why when the file system refuses the rename.
    std::function<void(const FinderDrawerFileItem&, const QString& newName, std::function<void(const QString& reason)> refused)> renameItem;
    std::function<void(const Items&, const QUrl& destination)> moveItemsToFolder;
    std::function<void(const QUrl& destination)> pasteItems;
    std::function<void(const FinderDrawerFileTemplate&)> createItem;
    std::function<void(const Urls&)> revealItems;
    std::function<void(const Urls&)> copyPaths;
    // Colours of a row's tag dots from its tag names and label number.
    std::function<QList<int>(const QStringList& tagNames, int labelNumber)> labelNumbersForTags;
    // A drop was taken: the URLs, the destination folder and whether they are copied (else moved).
    std::function<void(const Urls&, const QUrl& destination, bool copies)> performFileOperation;
    std::function<void(const FinderDrawerFileItem&)> hoverItem;
    std::function<void(double height)> contentHeightDidChange;
    std::function<void(const FinderDrawerFileItem&)> clickFile;
};

} // namespace quaymark
