#pragma once

#include <QStringList>

namespace quaymark {

// The added and hidden folder paths of the drawer.
struct FinderDrawerFolderLists {
    QStringList addedFolderPaths;
    QStringList hiddenFolderPaths;

    bool operator==(const FinderDrawerFolderLists&) const = default;
};

} // namespace quaymark
