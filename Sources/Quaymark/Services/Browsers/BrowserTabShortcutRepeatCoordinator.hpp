#pragma once

#include "Models/Browsers/BrowserTabShortcutTarget.hpp"
#include "Services/Browsers/BrowserTabShortcutAction.hpp"

#include <map>
#include <optional>

namespace quaymark {

// One run of an action on a target, for the selection generation it belongs to.
struct BrowserTabShortcutRepeatRequest {
    BrowserTabShortcutAction action = BrowserTabShortcutAction::back;
    BrowserTabShortcutTarget target;
    quint64 generation = 0;
    bool operator==(const BrowserTabShortcutRepeatRequest&) const = default;
};

// Turns rapid presses of close or reopen into a queue: while one runs, further presses of the same
// action and generation are counted and run one by one after it succeeds. Back and forward run once
// per press. Main thread.
class BrowserTabShortcutRepeatCoordinator {
public:
    // The request to run now, or none when the press was queued behind an active one.
    std::optional<BrowserTabShortcutRepeatRequest> begin(const BrowserTabShortcutRepeatRequest& request);
    // Drops the action's active request (and its queued presses) when it belongs to the generation.
    void cancel(BrowserTabShortcutAction action, quint64 generation);
    // A run for `generation` succeeded and the selection moved on to `nextTarget` under
    // `nextGeneration`: the next queued press, to run at once, or none.
    std::optional<BrowserTabShortcutRepeatRequest> followUp(BrowserTabShortcutAction action, quint64 generation,
                                                            const BrowserTabShortcutTarget& nextTarget,
                                                            quint64 nextGeneration);
    void removeAll() { m_activeRequests.clear(); }

    bool hasActiveRequest(BrowserTabShortcutAction action) const { return m_activeRequests.contains(action); }
    int queuedCount(BrowserTabShortcutAction action) const;

private:
    struct ActiveRequest {
        BrowserTabShortcutRepeatRequest request;
        int queuedCount = 0;
    };
    std::map<BrowserTabShortcutAction, ActiveRequest> m_activeRequests;
};

} // namespace quaymark
