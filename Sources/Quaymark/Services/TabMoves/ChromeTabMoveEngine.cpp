#include "Services/TabMoves/ChromeTabMoveEngine.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/TabMoves/ChromeTabMoveKeyboardAdapter.hpp"
#include "Services/TabMoves/ChromeTabMoveMenuAdapter.hpp"
#include "Services/TabMoves/ChromeTabMoveScriptAdapter.hpp"

namespace quaymark {

ChromeTabMoveEngineAdapters ChromeLiveTabMoveAdapters::make(std::shared_ptr<const ChromeTabMoveScriptAdapter> script,
                                                            std::shared_ptr<const ChromeTabMoveKeyboardAdapter> keyboard,
                                                            std::shared_ptr<const ChromeTabMoveMenuAdapter> menu)
{
    ChromeTabMoveEngineAdapters adapters;
    adapters.snapshot = [script](const ChromeTabMoveIntent& intent) { return script->snapshot(intent); };
    adapters.reorder = [script, keyboard](const ChromeResolvedTabMove& move) { return keyboard->reorder(move, *script); };
    adapters.moveBetweenWindows = [script, menu](const ChromeResolvedTabMove& move) { return menu->move(move, *script); };
    adapters.reopenAcrossPrivacy = [script](const ChromeResolvedTabMove& move) { return script->reopenAcrossPrivacy(move); };
    return adapters;
}

ChromeTabMoveEngine::ChromeTabMoveEngine(ChromeTabMoveEngineAdapters adapters, const Clock& clock)
    : m_adapters(std::move(adapters))
    , m_clock(&clock)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{
}

ChromeTabMoveEngine::~ChromeTabMoveEngine() = default;

void ChromeTabMoveEngine::move(ChromeTabMoveIntent intent, std::function<void(ChromeTabMoveEngineResult)> completion)
{
    m_queue->async([adapters = m_adapters, clock = m_clock, intent = std::move(intent), completion = std::move(completion)] {
        completion(execute(adapters, *clock, intent));
    });
}

namespace chrome_tab_move_engine_detail {

template <typename T, typename Predicate>
const T* onlyMatch(const QList<T>& items, Predicate predicate)
{
    const T* found = nullptr;
    for (const auto& item : items) {
        if (!predicate(item))
            continue;
        if (found)
            return nullptr;
        found = &item;
    }
    return found;
}

bool isIncognito(const ScriptableChromiumWindowIdentity& window)
{
    return window.mode.toLower() == QLatin1String("incognito");
}

} // namespace chrome_tab_move_engine_detail

std::optional<ChromeResolvedTabMove> ChromeTabMoveEngine::resolve(const ChromeTabMoveIntent& intent,
                                                                  const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                                  Duration deadline)
{
    using namespace chrome_tab_move_engine_detail;
    const ScriptableChromiumWindowIdentity* sourceWindow = nullptr;
    const ScriptableChromiumTabIdentity* sourceTab = nullptr;
    int sourceMatches = 0;
    for (const auto& window : snapshots) {
        for (const auto& tab : window.tabs) {
            if (tab.tabID != intent.source.chromeTabID)
                continue;
            ++sourceMatches;
            sourceWindow = &window;
            sourceTab = &tab;
        }
    }
    if (sourceMatches != 1)
        return std::nullopt;
    const auto* destination = onlyMatch(snapshots, [&](const ScriptableChromiumWindowIdentity& window) {
        return window.windowID == intent.destination.chromeWindowID;
    });
    const auto* systemWindow = onlyMatch(intent.windows, [&](const WindowInfo& window) {
        return window.id == intent.destination.systemWindowID;
    });
    if (!destination || !systemWindow)
        return std::nullopt;

    std::optional<int> targetSlot;
    if (intent.target) {
        if (intent.target->chromeWindowID != destination->windowID)
            return std::nullopt;
        const auto* target = onlyMatch(destination->tabs, [&](const ScriptableChromiumTabIdentity& tab) {
            return tab.tabID == intent.target->chromeTabID;
        });
        if (!target)
            return std::nullopt;
        targetSlot = target->index - 1;
    } else if (intent.position != BrowserTabDropPosition::end) {
        return std::nullopt;
    }

    const int s = sourceTab->index - 1;
    const int c = int(destination->tabs.size());
    const bool sameWindow = sourceWindow->windowID == destination->windowID;
    int insertion = c;
    if (intent.position == BrowserTabDropPosition::before)
        insertion = *targetSlot;
    else if (intent.position == BrowserTabDropPosition::after)
        insertion = *targetSlot + 1;
    int slot = 0;
    if (insertion >= 1) {
        int m = std::min(c, insertion);
        if (sameWindow && s < m)
            --m;
        const int highest = sameWindow ? c - 1 : c;
        slot = (highest < 0 || m < 1) ? 0 : std::min(m, highest);
    }
    if (sameWindow && slot == s)
        return std::nullopt;

    ChromeResolvedTabMove move;
    move.sourceTabID = sourceTab->tabID;
    move.sourceWindowID = sourceWindow->windowID;
    move.destinationWindowID = destination->windowID;
    move.sourceIndex = s;
    move.expectedIndex = slot + 1;
    move.sourceIsIncognito = isIncognito(*sourceWindow);
    move.destinationIsIncognito = isIncognito(*destination);
    move.ownerPID = systemWindow->ownerPID;
    move.destinationWindow = *systemWindow;
    move.expectedTitle = sourceTab->title;
    move.expectedURL = sourceTab->url;
    move.deadline = deadline;
    if (const auto* active = onlyMatch(destination->tabs, [&](const ScriptableChromiumTabIdentity& tab) {
            return tab.index == destination->activeTabIndex;
        })) {
        move.destinationTitle = active->title;
    } else {
        const auto activeTab = std::find_if(intent.destination.tabs.cbegin(), intent.destination.tabs.cend(),
                                            [](const ChromeTabInfo& tab) { return tab.isActive; });
        move.destinationTitle = activeTab != intent.destination.tabs.cend() ? activeTab->title
                                                                             : intent.destinationWindowTitle();
    }
    return move;
}

ChromeTabMoveEngineResult ChromeTabMoveEngine::execute(const ChromeTabMoveEngineAdapters& adapters, const Clock& clock,
                                                       const ChromeTabMoveIntent& intent)
{
    using Result = ChromeTabMoveEngineResult;
    const bool sameWindow = intent.source.chromeWindowID == intent.destination.chromeWindowID;
    const Duration deadline = clock.monotonic() + (sameWindow ? sameWindowBudget : otherWindowBudget);
    if (!adapters.snapshot || !adapters.reorder || !adapters.moveBetweenWindows || !adapters.reopenAcrossPrivacy)
        return Result::failed;
    const auto snapshot = adapters.snapshot(intent);
    if (!snapshot)
        return Result::failed;
    const auto resolved = resolve(intent, *snapshot, deadline);
    // A slow snapshot ends the move before any key or menu item is touched.
    if (!resolved || clock.monotonic() >= deadline)
        return Result::failed;
    if (resolved->sourceWindowID == resolved->destinationWindowID)
        return adapters.reorder(*resolved) ? Result::moved : Result::failed;
    if (resolved->sourceIsIncognito != resolved->destinationIsIncognito) {
        switch (adapters.reopenAcrossPrivacy(*resolved).kind) {
        case BrowserTabMoveResult::Kind::moved:
            return Result::moved;
        case BrowserTabMoveResult::Kind::reopened:
            return Result::reopened;
        case BrowserTabMoveResult::Kind::openedButSourceNotClosed:
            return Result::partiallyMoved;
        case BrowserTabMoveResult::Kind::failed:
            return Result::failed;
        }
        return Result::failed;
    }
    const auto crossed = adapters.moveBetweenWindows(*resolved);
    if (!crossed.movedIndex)
        return Result::failed;
    if (*crossed.movedIndex == resolved->expectedIndex)
        return Result::moved;
    ChromeResolvedTabMove followUp = *resolved;
    followUp.sourceIndex = *crossed.movedIndex - 1;
    return adapters.reorder(followUp) ? Result::moved : Result::partiallyMoved;
}

} // namespace quaymark
