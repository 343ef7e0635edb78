#pragma once

#include "Foundation/Clock.hpp"
#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// Closes and moves Safari's tabs through its AppleScript dictionary. Each script first proves the
// tab is the one the panel showed (window, position, title and, when known, address) and declines
// on any doubt; a move then checks the tab count and where the tab landed. Values from Safari are
// spliced in only through the shared script encoder. Blocks the calling thread while the script
// runs (at most `scriptTimeout`): call it off the main thread. Keeps no state, logs nothing.
class SafariTabMoveService final : public SafariTabCloser, public SafariScriptedTabMover {
public:
    static inline const QString bundleIdentifier = QStringLiteral("com.apple.Safari");
    static constexpr Duration scriptTimeout = seconds(3);
    static constexpr int landingChecks = 20;
    static constexpr double landingCheckDelaySeconds = 0.03;

    // What the move script prints: it declined or failed before touching anything, it moved the
    // tab and found it in place, or it may have moved the tab but could not confirm where.
    static inline const QString declinedAnswer = QStringLiteral("0");
    static inline const QString movedAnswer = QStringLiteral("1");
    static inline const QString unverifiedAnswer = QStringLiteral("2");

    using ScriptRunnerFunction = std::function<platform::ScriptResult(const platform::ScriptRequest& request)>;

    // Through the platform's script runner (none: every operation fails).
    explicit SafariTabMoveService(std::shared_ptr<platform::ScriptRunner> runner);
    explicit SafariTabMoveService(ScriptRunnerFunction runner);

    // True only when the script answered "1".
    bool close(const GenericTabInfo& tab) override;
    SafariTabMoveOutcome move(const BrowserAccessibilityTabMoveRequest& request) override;

    // None when the checks before any script fail (not Safari, a negative index, a position
    // without its target or a target without its position).
    static std::optional<platform::ScriptRequest> closeRequest(const GenericTabInfo& tab);
    static std::optional<platform::ScriptRequest> moveRequest(const BrowserAccessibilityTabMoveRequest& request);
    // The lines of the move script that prove the target tab; empty without a target or for a
    // negative target index.
    static QString targetValidationScript(const BrowserAccessibilityTabMoveRequest& request);

    // Reading the answers: white space around them aside. A run that timed out may have moved the
    // tab already; one that failed to start or errored outside the script's own handler did not.
    static bool succeeded(const platform::ScriptResult& result);
    static SafariTabMoveOutcome moveOutcome(const platform::ScriptResult& result);

    // The default runner: blocks on the platform's runner for at most `scriptTimeout`.
    static platform::ScriptResult runAppleScript(platform::ScriptRunner& runner, platform::ScriptRequest request);

private:
    ScriptRunnerFunction m_runner;
};

} // namespace quaymark
