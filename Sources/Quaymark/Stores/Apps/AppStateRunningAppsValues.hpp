#pragma once

#include "Models/Apps/KeptDockApp.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/Apps/RegularRunningApps.hpp"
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
    // The last comparison of the process list with the listed applications: its answer holds
    // while both are the very lists compared (shared, so unchanged).
    struct ProcessListComparison {
        QList<RunningAppInfo> apps;
        QList<RegularRunningApps::Entry> processes;
        bool changed = false;
    };
    std::optional<ProcessListComparison> lastProcessListComparison;
    quint64 processListComparisons = 0; // comparisons made in full
    // The frontmost process last found to be no tracked browser, and the list it was looked up in.
    struct FrontmostMiss {
        qint32 pid = 0;
        QList<RunningAppInfo> apps;
    };
    std::optional<FrontmostMiss> backgroundTabPreviewMiss;
};

} // namespace quaymark
