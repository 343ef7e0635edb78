#pragma once

#include "Models/Finder/FinderDrawerRecentAccessEntry.hpp"

#include <QList>
#include <QUrl>

#include <functional>

namespace quaymark {

class FinderDrawerView;
struct ActionMenu;

// The "Recent Locations" menu of the recent-location column: the history's entries (opening
// their folders), then the shown location's "Show in Finder", "Copy Path" and "Delete", and
// "Clear History".
namespace FinderDrawerRecentAccessMenu {

struct Commands {
    // Lowers the drawer for the file manager's window and shows the folder there.
    std::function<void(const QUrl&)> reveal;
    std::function<void(const QList<QUrl>&)> copyPaths;
};

// The menu over the entries to list (readable, outside the roots, newest first); the shown
// location is read again when an entry is chosen.
ActionMenu menu(FinderDrawerView& state, const QList<FinderDrawerRecentAccessEntry>& entries, const Commands& commands);

} // namespace FinderDrawerRecentAccessMenu

} // namespace quaymark
