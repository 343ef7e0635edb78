#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// The Chrome refresh's own state beside the published map (the running flag and the tab-move
// generation live in TabActionValues, the loading ids in TabValues).
struct AppStateChromeTabValues {
    // A read that, made again while the runner's answer generation stays, would leave every map
    // as it is: what it was made for and what it left behind.
    struct SettledRead {
        quint64 answerGeneration = 0;
        BrowserProgramScanToken token;
        FullDiskAccessEffectiveState fullDiskAccess = FullDiskAccessEffectiveState::unavailable;
        QList<WindowInfo> windows;
        QHash<QString, ChromeWindowTabsInfo> tabs;
        QHash<quint32, QString> pairing;
        QList<NowPlayingInfo> nowPlaying;
        QList<NowPlayingInfo> blockedAudible;
    };
    std::optional<SettledRead> settledRead;
    int settledReadsSkipped = 0; // reads not made because the last one still holds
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
