#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Browsers/Dia/DiaTabsSnapshot.hpp"
#include "Models/Browsers/Generic/AccessibilityTabsSnapshot.hpp"
#include "Models/Browsers/Sessions/BrowserSessionTabs.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace quaymark {

// The generic tab inventory's own state (Dia and Accessibility reads and their merge).
struct AppStateGenericTabInventoryValues {
    // Usable reads in a row that visited a window and returned no tabs for it.
    QHash<quint32, int> accessibilityTabMissCountByWindowID;
    // Generic tabs the user closed: a read that still shows them does not bring them back.
    QSet<QString> pendingClosedGenericTabIDs;
    // Monotonic time of the last refresh for a browser without listed windows.
    std::optional<Duration> lastMissingWindowBrowserInteractionAt;
    // The flags of the interaction refresh that waits out its delay, kept for the next
    // request to add to.
    struct PendingInteraction {
        QString bundleIdentifier;
        bool refreshesWindowInventory = false;
        bool refreshesTabList = false;
    };
    std::optional<PendingInteraction> pendingBrowserTabInteraction;
    int accessibilityRefreshRequests = 0; // calls of refreshAccessibilityTabs, forced or not
    int accessibilityReadsStarted = 0;
    int browserTabAnnouncements = 0; // signs of a followed browser's tab change handled
    // The announcements counted when each browser's (by program id) last read began.
    QHash<QString, int> announcementsAtReadByAppID;
    // The followed browsers' windows with their titles, in the window server's order (a dialog
    // or a window raised reorders them), as it last told them.
    QList<std::pair<quint32, QString>> followedBrowserWindows;
    // The browsers (by program id) whose last read found each of their windows whole: its tree
    // with tabs, no dialog over it, no page loading, the browser answering; the windows it saw.
    QHash<QString, QSet<quint32>> wholeBrowserWindowsByAppID;
    // Browser windows whose process listed no accessible window, in reads in a row (at most 2).
    QHash<quint32, int> treeFreeReadsByWindowID;
    // The followed browsers' signs of life as the last look found them, by process, and the looks made.
    QHash<qint32, AccessibilityTabsService::LifeSign> browserSignsOfLife;
    bool browserSignsOfLifeLooking = false;
    int browserSignsOfLifeLooks = 0;
    // The followed processes' session files as last decoded after a write, the decodes under way
    // (and those asked again meanwhile), the writes heard of and those that changed none of their tabs.
    QHash<qint32, QList<BrowserSessionWindow>> sessionWindowsByPID;
    QSet<qint32> sessionDecodesRunning;
    QSet<qint32> sessionDecodesAgain;
    int sessionWritesHeard = 0;
    int sessionWritesWithoutChange = 0;
    // New names that changed no tab: a tab's that changed only the state the browser adds to it,
    // or another element's than the tabs listed.
    int tabRenamesWithoutChange = 0;
    // A Dia read that, made again while the listing generation stays, would leave the maps as
    // they are: what it was made for and what it left behind.
    struct SettledDiaRead {
        quint64 listingGeneration = 0;
        Duration startedAt{0}; // monotonic
        QList<DiaTabScanTarget> targets;
        QHash<quint32, BrowserProgramScanToken> tokens;
        bool preserveUnobservedTabs = false;
        QSet<quint32> currentWindowIDs;
        QHash<quint32, GenericWindowTabsInfo> tabs;
        QSet<QString> loadingTabIDs;
    };
    std::optional<SettledDiaRead> settledDiaRead;
    int settledDiaReadsSkipped = 0; // Dia reads not made because the last one still holds
    // The same for an Accessibility read (made only while Full Disk Access is in force): what it
    // was made for, with the service's read inputs, and what it left behind.
    struct SettledAccessibilityRead {
        AccessibilityTabsService::ReadInputs inputs;
        QList<AccessibilityTabScanTarget> targets;
        QHash<quint32, BrowserProgramScanToken> tokens;
        bool preserveUnobservedTabs = false;
        QSet<quint32> currentWindowIDs;
        QHash<quint32, GenericWindowTabsInfo> tabs;
    };
    std::optional<SettledAccessibilityRead> settledAccessibilityRead;
    int settledAccessibilityReadsSkipped = 0;
    // Monotonic time of the last read not made: the unforced interval counts from it as from a start.
    std::optional<Duration> lastSettledAccessibilityReadSkippedAt;
};

// The windows a generic tab read visits, per kind, with the access token of each window.
struct AppStateGenericTabScanTargets {
    QList<AccessibilityTabScanTarget> targets;
    QList<DiaTabScanTarget> diaTargets;
    QHash<quint32, BrowserProgramScanToken> scanTokensByWindowID;
};

} // namespace quaymark
