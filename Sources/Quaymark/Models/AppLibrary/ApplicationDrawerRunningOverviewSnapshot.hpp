#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridApp.hpp"
#include "Models/AppLibrary/LaunchpadAppGroup.hpp"

#include <QList>

namespace quaymark {

// Every running program as one group, with the runs of its kinds (programs, menu-bar
// applications, helpers) as labelled subsections; a kind without programs has no run.
struct ApplicationDrawerRunningOverviewSnapshot {
    LaunchpadAppGroup group;
    QList<ApplicationDrawerGridSubsectionInfo> subsections;

    bool operator==(const ApplicationDrawerRunningOverviewSnapshot& other) const = default;
};

} // namespace quaymark
