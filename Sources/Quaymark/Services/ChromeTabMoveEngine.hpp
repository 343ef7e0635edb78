#pragma once

#include "Models/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/ChromeTabResults.hpp"
#include "Models/ChromeWindowTabsInfo.hpp"
#include "Models/WindowInfo.hpp"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class ChromeTabsService;
class SerialQueue;

// How a Chrome tab move ended.
enum class ChromeTabMoveOutcome {
    moved,          // moved as requested by the browser's own move
    reopened,       // moved as requested by reopening it at the destination
    partiallyMoved, // moved, but not to the requested position
    failed,         // not moved
};
using ChromeTabMoveEngineResult = ChromeTabMoveOutcome;

// One Chrome tab to move: into the destination window, before or after the target tab or at the
// end; `windows` are the Chrome application's window records.
struct ChromeTabMoveIntent {
    ChromeTabInfo source;
    ChromeWindowTabsInfo destination;
    std::optional<ChromeTabInfo> target;
    BrowserTabDropPosition position = BrowserTabDropPosition::end;
    QList<WindowInfo> windows;
    bool operator==(const ChromeTabMoveIntent&) const = default;
};

// Moves Chrome tabs one at a time on its own serial queue: reads the destination window as Chrome
// has it now, places the tab relative to the target tab there, and reads the window again to see
// where it landed.
class ChromeTabMoveEngine {
public:
    explicit ChromeTabMoveEngine(std::shared_ptr<const ChromeTabsService> service);
    ~ChromeTabMoveEngine();

    // `completion` runs exactly once, on the engine's queue.
    void move(ChromeTabMoveIntent intent, std::function<void(ChromeTabMoveOutcome)> completion);

    // The whole move on the calling thread (blocking).
    static ChromeTabMoveOutcome moveNow(const ChromeTabsService& service, const ChromeTabMoveIntent& intent);
    // The 0-based position the tab must take in the destination window as read now: before or
    // after the target tab (found by its id; none when it is gone) or at the end, counted
    // without the moving tab.
    static std::optional<int> requestedIndex(const ChromeTabMoveIntent& intent, const ChromeTabOperationResult& destinationNow);

private:
    std::shared_ptr<const ChromeTabsService> m_service;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace quaymark
