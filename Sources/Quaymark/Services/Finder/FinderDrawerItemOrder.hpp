#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Services/Finder/FinderDrawerSortMode.hpp"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace quaymark {

// How the drawer orders a folder's items under each sort mode.
namespace FinderDrawerItemOrder {

// The user's Downloads folder: XDG_DOWNLOAD_DIR of user-dirs.dirs, else home/Downloads.
QString downloadsFolderPath(const QString& homePath, const QString& configHome);
// The same for the home folder of now (each drawer reads it when it is made).
QString downloadsFolderPath();

// The comparison of names: numeric, letter case ignored, in the interface locale. Make one per
// sort pass, never per comparison.
QCollator makeCollator();

// The positions of the items in the mode's order; none keeps them as they are. Stable.
std::vector<qsizetype> sortedOrder(const QList<FinderDrawerFileItem>& items, FinderDrawerSortMode mode);

// The items in the mode's order; none keeps them as they are. Stable.
QList<FinderDrawerFileItem> sorted(QList<FinderDrawerFileItem> items, FinderDrawerSortMode mode);

// The extension of the item's URL path without the dot; empty when there is none.
QString pathExtension(const FinderDrawerFileItem& item);

} // namespace FinderDrawerItemOrder

} // namespace quaymark
