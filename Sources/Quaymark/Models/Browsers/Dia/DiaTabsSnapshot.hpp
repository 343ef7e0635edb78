#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// One Dia process to read, with the window-server windows of it that the caller wants listed.
// Several targets may name the same process: their windows are pooled.
struct DiaTabScanTarget {
    qint32 ownerPID = 0;
    QList<WindowInfo> windows;
    std::optional<QByteArray> fallbackIconData; // for a tab whose favicon is not found
    std::optional<GenericTabIconContext> iconContext; // none: no favicon lookup
    bool operator==(const DiaTabScanTarget&) const = default;
};

// The result of one read of Dia's windows and tabs.
struct DiaTabsSnapshot {
    // No target at all, or at least one process answered with a window list that decoded.
    bool succeeded = false;
    // Every window-server window a Dia window was paired with.
    QSet<quint32> scannedWindowIDs;
    QHash<quint32, GenericWindowTabsInfo> tabsByWindowID;
    // "dia:<window id>:<tab id>" of the tabs Dia reports as loading.
    QSet<QString> loadingTabIDs;
    bool operator==(const DiaTabsSnapshot&) const = default;
};

} // namespace quaymark
