#pragma once

#include "Services/Finder/FinderDrawerFileActionOperator.hpp"

#include <QString>

#include <functional>

namespace quaymark {

// The file operations over POSIX calls. A copy is created exclusively (O_EXCL, mkdir, symlink)
// at a free name, its folders copied item by item with links kept as links; a move is a
// renameat2(RENAME_NOREPLACE). A name taken in the meantime makes the next name be tried, so
// nothing existing is ever replaced. A copy that fails halfway removes what it made.
class FinderDrawerBasicFileOperator final : public FinderDrawerFileActionOperator {
public:
    // Numbered names tried: "<stem> 2.<ext>" to "<stem> 999.<ext>", then "<UUID>-<name>".
    static constexpr int highestNumberedName = 999;
    // Folder levels a copy descends at most; deeper trees fail.
    static constexpr int maximumCopyDepth = 64;

    FinderDrawerFileActionResult perform(const QList<QUrl>& urls, const QUrl& targetFolder, Operation operation) override;
    FinderDrawerFileActionResult createFolderWithSelectedItems(const QList<QUrl>& urls, const QUrl& folder) override;

    // The name of the given attempt for an item name: 1 the name itself, then the numbered ones.
    static QString numberedName(const QString& name, int attempt);
    // The base name of a new folder with selected items, in the interface language.
    static QString newFolderBaseName();

    // Runs after a free name was found and before the item is placed there (tests take the name).
    std::function<void(const QString& target)> beforePlacing;
};

} // namespace quaymark
