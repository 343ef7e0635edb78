#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"

#include <QList>
#include <QUrl>

namespace quaymark {

// A location to show in focused mode: the root folder to focus, the stack to install for it
// (element 0 the root, the last the shown folder; one element: the root itself) and the URL at
// which the root's focused navigation begins.
struct FinderDrawerNavigationRestoreContext {
    FinderDrawerFolder rootFolder;
    QList<FinderDrawerFolder> navigationStack;
    QUrl startURL;

    bool operator==(const FinderDrawerNavigationRestoreContext&) const = default;
};

} // namespace quaymark
