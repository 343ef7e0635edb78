#pragma once

#include "Foundation/Clock.hpp"
#include "Models/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/BrowserTabMoveResult.hpp"
#include "Models/GenericTabInfo.hpp"
#include "Models/WindowInfo.hpp"
#include "Services/ScriptableChromiumTabIdentityService.hpp"

#include <QList>

#include <functional>
#include <optional>

namespace quaymark {

// One tab move of a browser read through Accessibility, as the central state hands it over.
struct GenericBrowserTabMove {
    GenericTabInfo source;
    WindowInfo destinationWindow; // its bundle identifier names the browser
    std::optional<GenericTabInfo> target;
    BrowserTabDropPosition position = BrowserTabDropPosition::end;
    int destinationIndex = 0;
    BrowserTabMoveCapability capability = BrowserTabMoveCapability::chromium;
    // Between two windows of a Chromium browser other than Edge: the browser's own move, unchecked.
    bool isDirect = false;
    QList<WindowInfo> windows; // the browser's windows
};

// What a move is made of; each step blocks its thread.
struct GenericBrowserTabMoveSteps {
    std::function<BrowserTabMoveResult(const BrowserAccessibilityTabMoveRequest&)> move;
    // The stored Automation decision for the browser is "allowed".
    std::function<bool()> isAutomationAllowed;
    std::function<std::optional<QList<ScriptableChromiumWindowIdentity>>()> snapshot;
    std::function<bool(const ScriptableChromiumTabIdentityService::MoveExpectation&, Duration deadline)> verify;
};

// Safari, direct moves and moves that cannot be tracked take the plain move; the others (inside
// one Chromium window, and every Edge move) are tracked by the browser's ids: moved, verified,
// and when the tab is not where it should be, reordered once and verified again.
namespace GenericBrowserTabMover {

inline constexpr Duration verifyAfterMove = Duration(800);
inline constexpr Duration verifyAfterUnconfirmedMove = Duration(600);
inline constexpr Duration verifyAfterReorder = Duration(1800);

// True when the tab moved: moved or reopened, and verified where the move was tracked.
bool run(const GenericBrowserTabMove& move, const GenericBrowserTabMoveSteps& steps);
BrowserAccessibilityTabMoveRequest plainRequest(const GenericBrowserTabMove& move);
bool isSuccess(const BrowserTabMoveResult& result);

} // namespace GenericBrowserTabMover
} // namespace quaymark
