#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Models/Finder/FinderSidebarItem.hpp"

namespace quaymark {

// One folder shown by the Finder drawer with its listing. A folder opened through an alias has
// the alias's target as url; displayURL is where it is shown (absent for a root folder).
struct FinderDrawerFolder {
    QString id;
    QString name;
    QUrl url;
    QList<FinderDrawerFileItem> items;
    std::optional<QUrl> displayURL;
    std::optional<QUrl> iconURL;
    bool isAlias = false;
    int labelNumber = 0;
    QStringList tagNames;

    // The id of the folder that shows search results.
    static inline const QString spotlightID = QStringLiteral("quaymark.finder.spotlight");

    // A column of the drawer for a sidebar place, with its listing.
    static FinderDrawerFolder root(const FinderSidebarItem& place, QList<FinderDrawerFileItem> items);

    // The folder for navigating into an item of parent (a subfolder or an alias), not yet
    // listed. Below a parent shown at another place than its real one, it is shown under the
    // parent's shown place.
    static FinderDrawerFolder openedFrom(const FinderDrawerFileItem& item, const FinderDrawerFolder& parent);

    bool operator==(const FinderDrawerFolder&) const = default;
};

size_t qHash(const FinderDrawerFolder& folder, size_t seed = 0);

} // namespace quaymark
