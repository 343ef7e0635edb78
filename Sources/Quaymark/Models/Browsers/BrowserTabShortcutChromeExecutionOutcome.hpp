#pragma once

#include "Models/Browsers/Chromium/ChromeTabResults.hpp"

#include <optional>

namespace quaymark {

// What the Chrome step of a tab key ended with: the window as Chrome has it afterwards (when the
// step reads it), or why the step did not go through.
struct BrowserTabShortcutChromeExecutionOutcome {
    enum class Failure { automationFailed, keyEventFailed, superseded, processChanged };

    std::optional<ChromeTabOperationResult> snapshot;
    std::optional<Failure> failure;

    static BrowserTabShortcutChromeExecutionOutcome failed(Failure failure) { return {std::nullopt, failure}; }
    bool operator==(const BrowserTabShortcutChromeExecutionOutcome&) const = default;
};

} // namespace quaymark
