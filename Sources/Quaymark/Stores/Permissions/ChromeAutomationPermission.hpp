#pragma once

#include "Models/Browsers/BrowserTabShortcutBatchSelection.hpp"
#include "Models/Browsers/BrowserTabShortcutTarget.hpp"
#include "Services/Browsers/BrowserTabShortcutRepeatCoordinator.hpp"
#include "Services/Browsers/BrowserTabShortcutService.hpp"
#include "Services/TabMoves/ChromeTabMoveEngine.hpp"
#include "Stores/TabMoves/PendingChromeTabMovePresentation.hpp"
#include "Stores/TabMoves/PendingGenericTabMovePresentation.hpp"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Whether the Chrome permissions were last found granted (by a gated Chrome action or a Chrome
// tab scan) with no Chrome automation failure reported since: Chrome actions may then skip the gate.
struct ChromeAutomationPermissionCache {
    bool isConfirmed = false;
    bool operator==(const ChromeAutomationPermissionCache&) const = default;
};

// The kind of Chrome action that failed: it chooses the failure check's permissions and the
// notice given when every permission turns out to be granted.
enum class ChromeAutomationFailureContext {
    tabMove,         // Accessibility checked; the tab-move failure alert
    browserShortcut, // Accessibility checked; a beep
    browserAction,   // no Accessibility; a beep
};

QString chromeAutomationFailureContextName(ChromeAutomationFailureContext context);


// The central state's browser-tab action state: the Chrome permission cache and its failure
// check, the tab keys' batch selection and the tab move under way. Main thread; never persisted.
struct TabActionValues {
    ChromeAutomationPermissionCache chromeAutomationPermissionCache;
    bool isChromeAutomationFailureProbeInProgress = false;
    quint64 chromeAutomationFailureProbeGeneration = 0; // which check the flag belongs to
    std::optional<BrowserTabShortcutBatchSelection> browserTabShortcutBatchSelection;
    // The tab keys' target, the repeats queued on it, and the gate and executor that stop work
    // started for an older target.
    BrowserTabShortcutSelectionState browserTabShortcutSelectionState;
    BrowserTabShortcutRepeatCoordinator browserTabShortcutRepeatCoordinator;
    std::optional<BrowserTabShortcutPermissionProbeState> browserTabShortcutChromePermissionProbe;
    std::shared_ptr<BrowserTabInteractionGenerationGate> browserTabInteractionGenerationGate =
        std::make_shared<BrowserTabInteractionGenerationGate>();
    std::shared_ptr<BrowserTabInteractionSerialExecutor> browserTabInteractionExecutor =
        std::make_shared<BrowserTabInteractionSerialExecutor>(QStringLiteral("BrowserTabInteraction"));
    std::shared_ptr<BrowserTabShortcutService> browserTabShortcutService;
    std::optional<PendingChromeTabMovePresentation> pendingChromeTabMovePresentation;
    // A move of another browser's tab shown at once, laid over each scan until one shows it.
    std::optional<PendingGenericTabMovePresentation> pendingGenericTabMovePresentation;
    bool isBrowserTabMoveInProgress = false;
    // The Chrome tab scans' generation: a move bumps it so a scan already running is dropped.
    qint64 chromeTabsRefreshGeneration = 0;
    bool isRefreshingChromeTabs = false;
    // Bumped by every scripted Chrome close and insertion: a close answer of an older one is dropped.
    quint64 chromeTabActionGeneration = 0;
};

} // namespace quaymark
