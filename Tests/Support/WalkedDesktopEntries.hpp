#pragma once

#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"

#include <QString>
#include <QStringList>

#include <memory>

namespace quaymark::test_entries {

// The live index as the program fills it: one catalogue walk of each data folder's
// "applications" folder; none: an empty index.
inline std::shared_ptr<platform::LiveDesktopEntryIndex> walkedEntryIndex(const QStringList& dataFolders = {})
{
    platform::DesktopEntryApplicationCatalogue::Options options;
    for (const QString& folder : dataFolders)
        options.roots << folder + QStringLiteral("/applications");
    const platform::DesktopEntryApplicationCatalogue catalogue(std::move(options));
    (void)catalogue.entries();
    return catalogue.index();
}

} // namespace quaymark::test_entries
