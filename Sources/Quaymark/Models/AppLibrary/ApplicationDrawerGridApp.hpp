#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Models/RunningAppsList/RunningStatusLightState.hpp"

#include <optional>

namespace quaymark {

// One cell of an application grid; app.id is the cell's key everywhere.
struct ApplicationDrawerGridApp {
    LaunchpadAppInfo app;
    std::optional<RunningStatusLightState> lightState; // none: no light
    bool isLocked = false;
    bool isNew = false;

    bool operator==(const ApplicationDrawerGridApp& other) const = default;
};

// A labelled run of cells inside one grid; an empty title has no label band.
struct ApplicationDrawerGridSubsectionInfo {
    QString id;
    QString title;
    int startIndex = 0;
    int itemCount = 0;
    std::optional<QString> categoryID;

    bool operator==(const ApplicationDrawerGridSubsectionInfo& other) const = default;
};

} // namespace quaymark
