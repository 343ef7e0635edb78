#pragma once

#include "Models/Apps/KeptDockApp.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Stores/Apps/RunningAppSignature.hpp"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// The central state's running applications and the marks kept beside them.
struct AppStateRunningAppsValues {
    QList<RunningAppInfo> runningApps;
    QList<RunningAppSignature> runningAppsSignature;
    std::optional<QString> activeBundleIdentifier;
    QList<KeptDockApp> keptApps;
    QSet<QString> forceQuitRequestedAppIDs;
    QDateTime lastRunningAppsRefreshAt;
    // Bundles already handed to the Chromium-browser examination (never cleared).
    QSet<QString> prewarmedVerticalRunningAppPaths;
    int rebuildCount = 0; // running-apps rebuilds so far
};

} // namespace quaymark
