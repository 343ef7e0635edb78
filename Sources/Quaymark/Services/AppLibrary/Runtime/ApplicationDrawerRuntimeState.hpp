#pragma once

#include "Models/AppLibrary/ApplicationDrawerRunningOverviewSnapshot.hpp"
#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningLights.hpp"

#include <QHash>
#include <QList>

namespace quaymark {

// What runs, as one section build of the drawer sees it: the running-program items of the
// visible applications (then the programs outside the library), the first item of each id, the
// running section, and the lights of the tiles. A value; main thread.
struct ApplicationDrawerRuntimeState {
    QList<ApplicationDrawerRuntimeItem> items;
    QHash<QString, ApplicationDrawerRuntimeItem> itemsByAppID;
    ApplicationDrawerRunningOverviewSnapshot overview;
    // The running programs outside the library (searchable beside the library's applications).
    QList<ApplicationDrawerRuntimeItem> extraItems;
    ApplicationDrawerRunningIndex runningIndex;
    ApplicationDrawerRunningLightSources lightSources;

    // The number on the running toggle.
    int runningCount() const { return int(overview.group.apps.size()); }
    // The light of a tile, from the current central state.
    std::optional<RunningStatusLightState> lightState(const LaunchpadAppInfo& app) const
    {
        return ApplicationDrawerRunningLights::runningStatusLightState(app, itemsByAppID, runningIndex, lightSources);
    }
};

} // namespace quaymark
