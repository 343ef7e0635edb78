#pragma once

#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Stores/Browsers/Favicons/PendingBrowserFaviconRefresh.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace quaymark {

// The central state's published browser tabs, their loading and audio marks and the programs' access.
struct AppStateTabValues {
    quint64 browserTabSnapshotRevision = 0;
    QHash<QString, ChromeWindowTabsInfo> chromeTabsByChromeWindowID;
    QHash<quint32, GenericWindowTabsInfo> genericTabsByWindowID;
    QSet<QString> audibleGenericTabIDs;
    // Why a row's close left its tab open, by the tab's lasting id; a bounded few.
    QHash<QString, QString> genericTabNotes;
    QSet<QString> chromeLoadingTabIDs;
    QSet<QString> diaLoadingTabIDs;
    QHash<QString, QDateTime> browserTabLoadingSince;
    QSet<QString> visibleLoadingBrowserTabIDs;
    // Each browser's application icon as a fallback tab icon, by application id.
    QHash<QString, QByteArray> genericTabFallbackIconDataByAppID;
    PendingBrowserFaviconRefreshes pendingBrowserFaviconRefreshes;
    // One access snapshot per running browser or AI-assistant program, by application id.
    QHash<QString, BrowserProgramAccessSnapshot> browserProgramAccessByID;
};

} // namespace quaymark
