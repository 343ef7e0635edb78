#pragma once

#include "Models/Apps/KeptDockApp.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QList>

namespace quaymark {

// What the first run takes from the desktop's pinned applications.
struct SystemDockImportPlan {
    QList<KeptDockApp> keptApps;   // in the desktop's order, Finder first
    QList<ShortcutItem> moreLinks; // application links for the other pinned applications

    bool operator==(const SystemDockImportPlan&) const = default;
};

} // namespace quaymark
