#pragma once

#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/Browsers/BrowserTabMoveCapability.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// The tab being dragged: a Chrome tab or another browser's tab.
struct BrowserTabMoveSource {
    std::variant<ChromeTabInfo, GenericTabInfo> tab;

    static BrowserTabMoveSource chrome(ChromeTabInfo tab) { return {std::move(tab)}; }
    static BrowserTabMoveSource generic(GenericTabInfo tab) { return {std::move(tab)}; }

    const ChromeTabInfo* chromeTab() const { return std::get_if<ChromeTabInfo>(&tab); }
    const GenericTabInfo* genericTab() const { return std::get_if<GenericTabInfo>(&tab); }
    // The identity a drag carries as text: the row's tab id.
    QString tabID() const;

    bool operator==(const BrowserTabMoveSource&) const = default;
};

// The window a tab is dropped on, with the tab the drop stands before or after (none: the end).
struct BrowserTabMoveDestination {
    struct Chrome {
        ChromeWindowTabsInfo windowTabs;
        std::optional<ChromeTabInfo> targetTab;
        bool operator==(const Chrome&) const = default;
    };
    struct Generic {
        WindowInfo window; // its bundle identifier names the browser
        GenericWindowTabsInfo windowTabs;
        std::optional<GenericTabInfo> targetTab;
        BrowserTabMoveCapability capability = BrowserTabMoveCapability::chromium;
        bool operator==(const Generic&) const = default;
    };

    std::variant<Chrome, Generic> value;

    static BrowserTabMoveDestination chrome(ChromeWindowTabsInfo windowTabs, std::optional<ChromeTabInfo> targetTab)
    {
        return {Chrome{std::move(windowTabs), std::move(targetTab)}};
    }
    static BrowserTabMoveDestination generic(WindowInfo window, GenericWindowTabsInfo windowTabs,
                                             std::optional<GenericTabInfo> targetTab,
                                             BrowserTabMoveCapability capability)
    {
        return {Generic{std::move(window), std::move(windowTabs), std::move(targetTab), capability}};
    }

    const Chrome* chromeWindow() const { return std::get_if<Chrome>(&value); }
    const Generic* genericWindow() const { return std::get_if<Generic>(&value); }

    // "chrome:<chrome window id>" or "generic:<owner pid>:<window number>".
    QString id() const;

    bool operator==(const BrowserTabMoveDestination&) const = default;
};

// What a move needs to know about source and destination, in 0-based strip positions.
struct BrowserTabMovePlan {
    int sourceIndex = 0;
    std::optional<int> targetIndex;
    int count = 0; // tabs in the destination window
    bool isSameWindow = false;
    bool operator==(const BrowserTabMovePlan&) const = default;
};

// One dropped tab: what, onto which window, and where relative to the target tab.
struct BrowserTabMoveRequest {
    BrowserTabMoveSource source;
    BrowserTabMoveDestination destination;
    BrowserTabDropPosition position = BrowserTabDropPosition::end;

    // None when the tab cannot go there: mixed browser families, another process, private mode or
    // browser, or a target tab that is not in the destination window.
    std::optional<BrowserTabMovePlan> plan() const;
    // The index the tab has after the move; none without a plan, for before/after without a
    // target, and when the tab would stay where it is.
    std::optional<int> destinationIndex() const;
    static std::optional<int> destinationIndex(const BrowserTabMovePlan& plan, BrowserTabDropPosition position);
    // The gap the drop points at, counted with the dragged tab still in place (where the drop
    // indicator is drawn); none for before/after without a target.
    static std::optional<int> insertionSlot(const BrowserTabMovePlan& plan, BrowserTabDropPosition position);
    std::optional<int> insertionSlot() const;

    bool operator==(const BrowserTabMoveRequest&) const = default;
};

} // namespace quaymark
