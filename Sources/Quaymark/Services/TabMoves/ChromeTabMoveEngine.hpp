#pragma once

#include "Foundation/Clock.hpp"
#include "Models/TabMoves/BrowserTabMoveResult.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Services/TabMoves/ChromeTabMoveTypes.hpp"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class SerialQueue;
class ChromeTabMoveScriptAdapter;
class ChromeTabMoveKeyboardAdapter;
class ChromeTabMoveMenuAdapter;

// How a Chrome tab move ended.
enum class ChromeTabMoveEngineResult {
    moved,          // the tab is at the requested place
    reopened,       // the page was reopened in the destination window and the source tab closed
    partiallyMoved, // in the destination window but not at the requested place, or opened there
                    // while the source tab stayed open
    failed,
};
using ChromeTabMoveOutcome = ChromeTabMoveEngineResult;

// What a move is made of; each blocks the engine's queue while it acts on Chrome.
struct ChromeTabMoveEngineAdapters {
    std::function<std::optional<QList<ScriptableChromiumWindowIdentity>>(const ChromeTabMoveIntent&)> snapshot;
    std::function<bool(const ChromeResolvedTabMove&)> reorder;
    std::function<ChromeCrossWindowMoveResult(const ChromeResolvedTabMove&)> moveBetweenWindows;
    std::function<BrowserTabMoveResult(const ChromeResolvedTabMove&)> reopenAcrossPrivacy;
};

// The adapters that act on Chrome: its scripts, its move-tab shortcut and its tab menu.
namespace ChromeLiveTabMoveAdapters {
ChromeTabMoveEngineAdapters make(std::shared_ptr<const ChromeTabMoveScriptAdapter> script,
                                 std::shared_ptr<const ChromeTabMoveKeyboardAdapter> keyboard,
                                 std::shared_ptr<const ChromeTabMoveMenuAdapter> menu);
} // namespace ChromeLiveTabMoveAdapters

// Moves Chrome tabs one at a time on its own serial queue, each against one deadline (1.4 s inside
// a window, 2.0 s between windows): a snapshot, the move resolved against it, then a reorder by
// keyboard, a move by Chrome's tab menu, or a reopen across a private and a normal window. Every
// failure ends in `failed`; nothing is retried beyond one follow-up reorder.
class ChromeTabMoveEngine {
public:
    static constexpr Duration sameWindowBudget = Duration(1400);
    static constexpr Duration otherWindowBudget = Duration(2000);
    static inline const QString queueLabel = QStringLiteral("com.quaymark.chrome-tab-move");

    ChromeTabMoveEngine(ChromeTabMoveEngineAdapters adapters, const Clock& clock);
    ~ChromeTabMoveEngine();

    // `completion` runs exactly once, on the engine's queue.
    void move(ChromeTabMoveIntent intent, std::function<void(ChromeTabMoveEngineResult)> completion);

    // The whole move on the calling thread (blocking).
    static ChromeTabMoveEngineResult execute(const ChromeTabMoveEngineAdapters& adapters, const Clock& clock,
                                             const ChromeTabMoveIntent& intent);
    // The move in snapshot terms; none when anything is missing, ambiguous or would not change.
    static std::optional<ChromeResolvedTabMove> resolve(const ChromeTabMoveIntent& intent,
                                                        const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                        Duration deadline);

private:
    ChromeTabMoveEngineAdapters m_adapters;
    const Clock* m_clock;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace quaymark
