#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"

namespace quaymark {

// A titled run of a folder's items as the file list shows it; an empty title has no header row.
struct FinderDrawerFileSection {
    QString id;
    QString title;
    QList<FinderDrawerFileItem> items;

    bool operator==(const FinderDrawerFileSection&) const = default;
};

} // namespace quaymark
