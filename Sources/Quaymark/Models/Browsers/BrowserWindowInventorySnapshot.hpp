#pragma once

#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// One browser application to scan for windows.
struct BrowserWindowScanTarget {
    QString appID;
    QString ownerName;
    std::optional<QString> bundleIdentifier;
    QSet<qint32> processIDs;
    QSet<qint32> hiddenProcessIDs;

    bool operator==(const BrowserWindowScanTarget&) const = default;
};

// The windows found for one process, or none when the process could not be read.
struct BrowserWindowProcessInventoryResult {
    bool isVerified = false;
    QList<WindowInfo> windows;
    QSet<quint32> onScreenWindowIDs;
};

struct BrowserWindowInventoryAppSnapshot {
    QString appID;
    QSet<qint32> activeProcessIDs;
    QHash<qint32, BrowserWindowProcessInventoryResult> resultsByPID;
};

// One scan's answer, in the order of its targets.
struct BrowserWindowInventorySnapshot {
    QList<BrowserWindowInventoryAppSnapshot> apps;
};

// What a window scan starts from: the targets and the access state of each.
struct BrowserWindowScanRequest {
    QList<BrowserWindowScanTarget> targets;
    QHash<QString, BrowserProgramScanToken> scanTokensByAppID;
};

} // namespace quaymark
