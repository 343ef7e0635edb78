#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace quaymark {

// One browser process whose tabs are read through accessibility.
struct AccessibilityTabScanTarget {
    qint32 ownerPID = 0;
    QList<WindowInfo> windows; // the window-server windows to read; only these are reported
    std::optional<GenericTabIconContext> iconContext;
    bool detectsPrivateBrowsing = false;
    bool operator==(const AccessibilityTabScanTarget&) const = default;
};

// The result of one scan.
struct AccessibilityTabsSnapshot {
    bool isAccessibilityTrusted = false;
    QSet<quint32> observedWindowIDs; // windows found and read, those without tabs included
    QHash<quint32, GenericWindowTabsInfo> tabsByWindowID;
    // Windows of a browser that let a call of this read run out of time, or was held as not
    // answering: nothing of them was read (neither observed nor in tabsByWindowID).
    QSet<quint32> unansweredWindowIDs;
    // Observed windows whose element answered with no children at all: a browser that builds no
    // tree for the session's switch alone (Chromium without its renderer flag).
    QSet<quint32> childlessWindowIDs;
    // Windows of a process that is not on the accessibility bus (its own accessibility off):
    // nothing of it can be walked.
    QSet<quint32> treeFreeWindowIDs;
    // Observed windows whose tree showed no tab (a dialog over the window hides its tab strip): a
    // browser window always has a tab, so such a read says nothing of its tabs and holds no record.
    QSet<quint32> tablessWindowIDs;
    bool readSessionFiles = false; // a tab took its address from the browser's session files
    // Tabs (by id) whose page the read found still loading.
    QSet<QString> loadingTabIDs;
};

} // namespace quaymark
