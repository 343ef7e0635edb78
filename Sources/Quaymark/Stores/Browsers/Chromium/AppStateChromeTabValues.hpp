#pragma once

#include "Foundation/Clock.hpp"

#include <QHash>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// The Chrome refresh's own state beside the published map (the running flag and the tab-move
// generation live in TabActionValues, the loading ids in TabValues).
struct AppStateChromeTabValues {
    bool isVerifyingEmptyChromeWindows = false;
    QHash<quint32, QString> chromeWindowIDBySystemWindowID;
    QHash<QString, QRectF> chromeWindowFrameByChromeWindowID;
    // Closed from the panel; hidden until a read no longer lists them.
    QSet<QString> pendingClosedChromeTabIDs;
    std::optional<Duration> lastChromeTabsLookupRefreshAt; // monotonic; none: never
    bool isSyncingChromePlayerStates = false;
    int refreshRequests = 0; // calls of refreshChromeTabs, forced or not
    int unforcedRefreshRequests = 0;
    int clearsWithoutChrome = 0; // the state cleared because no Chrome runs
};

} // namespace quaymark
