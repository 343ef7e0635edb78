#pragma once

#include "Foundation/Clock.hpp"
#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// One dropped Chrome tab: into the destination window, before or after the target tab or at the
// end; `windows` are the window-server windows the destination's system window is taken from.
struct ChromeTabMoveIntent {
    ChromeTabInfo source;
    ChromeWindowTabsInfo destination;
    std::optional<ChromeTabInfo> target;
    BrowserTabDropPosition position = BrowserTabDropPosition::end;
    QList<WindowInfo> windows;

    // The title of the destination's system window; empty when it is not among `windows`.
    QString destinationWindowTitle() const;

    bool operator==(const ChromeTabMoveIntent&) const = default;
};

// A move pinned down against Chrome's snapshot: Chrome's own ids, where the tab is (from 0) and
// where it must end (from 1, as Chrome's scripting counts), and the move's deadline on the
// engine clock's monotonic time.
struct ChromeResolvedTabMove {
    QString sourceTabID;
    QString sourceWindowID;
    QString destinationWindowID;
    int sourceIndex = 0;
    int expectedIndex = 0;
    bool sourceIsIncognito = false;
    bool destinationIsIncognito = false;
    qint32 ownerPID = 0;
    WindowInfo destinationWindow;
    QString expectedTitle;
    QString expectedURL;
    QString destinationTitle; // the name Chrome's menus give the destination window
    Duration deadline{0};

    bool operator==(const ChromeResolvedTabMove&) const = default;
};

// The tab's position (from 1) in the destination window after a move between windows.
struct ChromeCrossWindowMoveResult {
    std::optional<int> movedIndex; // none: failed

    static ChromeCrossWindowMoveResult moved(int index) { return {index}; }
    static ChromeCrossWindowMoveResult failed() { return {std::nullopt}; }
    bool operator==(const ChromeCrossWindowMoveResult&) const = default;
};

} // namespace quaymark
