#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

namespace quaymark {

// What of the favicon refresh is scheduled or watching now, and the passes finished so far.
struct AppStateBrowserFaviconRuntimeStatus {
    bool refreshScheduled = false;
    bool fallbackScheduled = false;
    bool expiryScheduled = false;
    bool isWatching = false; // the monitor was last given folders, not stopped
    quint64 finishedPasses = 0; // passes whose lookup came back while current
    bool operator==(const AppStateBrowserFaviconRuntimeStatus&) const = default;
};

// The recent-activity favicon lookups of the central state.
struct AppStateBrowserFaviconValues {
    bool recentFaviconLookupIsRunning = false;
    QHash<QString, QDateTime> recentFaviconLookupDates; // by application id
};

} // namespace quaymark
