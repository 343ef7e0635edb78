#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include "Platform/Workspace/RunningApplication.hpp"

#include <QList>

namespace quaymark {

// program: a regular application with a Dock presence; menuBar: no Dock presence and owned by no
// other application; helper: a background process of another application.
enum class ApplicationDrawerRuntimeKind { program, menuBar, helper };

// One running program of the application drawer.
struct ApplicationDrawerRuntimeItem {
    LaunchpadAppInfo app; // its id is the item's identity
    ApplicationDrawerRuntimeKind kind = ApplicationDrawerRuntimeKind::program;
    QList<platform::RunningApplication> runningApplications; // never empty, in collection order
    std::optional<QUrl> ownerAppURL;
    std::optional<QString> ownerName; // set exactly when ownerAppURL is
    std::optional<QDateTime> launchDate; // the earliest launch of its processes

    bool operator==(const ApplicationDrawerRuntimeItem& other) const = default;
};

} // namespace quaymark
