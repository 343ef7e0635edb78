#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserTabBatchAction.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quaymark {

namespace app_state_tab_shortcut_runs_detail {

const QString runsChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString runsChromeApplicationName = QStringLiteral("Google Chrome");

using ChromeFailure = BrowserTabShortcutChromeExecutionOutcome::Failure;

bool replacesTarget(BrowserTabShortcutAction action)
{
    return action == BrowserTabShortcutAction::reopenClosed || action == BrowserTabShortcutAction::close;
}

BrowserInteractionCommand interactionCommand(BrowserTabShortcutAction action)
{
    switch (action) {
    case BrowserTabShortcutAction::back:
        return BrowserInteractionCommand::back;
    case BrowserTabShortcutAction::forward:
        return BrowserInteractionCommand::forward;
    case BrowserTabShortcutAction::reopenClosed:
        return BrowserInteractionCommand::reopenClosed;
    case BrowserTabShortcutAction::close:
        break;
    }
    return BrowserInteractionCommand::closeTab;
}

BrowserInteractionProcessIdentity interactionProcess(const BrowserTabShortcutProcessIdentity& process)
{
    return {process.ownerPID, process.bundleIdentifier, process.launchDate.value_or(QDateTime())};
}

// What the Chrome step needs, copied to the executor's thread.
struct ChromeStep {
    BrowserTabShortcutAction action = BrowserTabShortcutAction::back;
    ChromeTabInfo tab;
    BrowserTabShortcutProcessIdentity process;
    quint64 generation = 0;
    std::shared_ptr<BrowserTabInteractionGenerationGate> gate;
    std::shared_ptr<ChromeTabsService> chrome;
    std::shared_ptr<platform::Workspace> workspace;
    BrowserTabShortcutService::EventPoster eventPoster;
    std::shared_ptr<AccessibilityTabsService> accessibilityTabs;
    std::optional<quint32> systemWindowID;

    BrowserTabShortcutChromeExecutionOutcome run() const
    {
        using Outcome = BrowserTabShortcutChromeExecutionOutcome;
        const auto processIsCurrent = [&] {
            return workspace && BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, process);
        };
        if (action == BrowserTabShortcutAction::close) {
            if (!gate->isCurrent(generation) || !processIsCurrent())
                return Outcome::failed(ChromeFailure::superseded);
            if (!chrome->performCloseForShortcut(tab))
                return Outcome::failed(ChromeFailure::automationFailed);
            return {chrome->windowSnapshot(tab.chromeWindowID), std::nullopt};
        }
        if (!gate->isCurrent(generation))
            return Outcome::failed(ChromeFailure::superseded);
        if (!chrome->activate(tab))
            return Outcome::failed(ChromeFailure::automationFailed);
        if (!gate->isCurrent(generation))
            return Outcome::failed(ChromeFailure::superseded);
        const BrowserTabShortcutBinding& keys = BrowserTabShortcutActions::binding(action);
        // Checked and posted under the gate's lock: no newer target can come in between.
        const auto posted = gate->performIfCurrent(generation, [&]() -> std::optional<ChromeFailure> {
            if (!processIsCurrent())
                return ChromeFailure::processChanged;
            if (!eventPoster || !eventPoster(keys.keyCode, keys.eventFlags, process.ownerPID))
                return ChromeFailure::keyEventFailed;
            return std::nullopt;
        });
        if (!posted)
            return Outcome::failed(ChromeFailure::superseded);
        if (*posted)
            return Outcome::failed(**posted);
        if (systemWindowID && accessibilityTabs) {
            GenericWindowTabsInfo window;
            window.id = *systemWindowID;
            window.ownerPID = process.ownerPID;
            window.isPrivate = tab.isIncognito;
            (void)accessibilityTabs->focusWindowForBrowserInteraction(window);
        }
        if (action == BrowserTabShortcutAction::reopenClosed)
            return {chrome->windowSnapshot(tab.chromeWindowID), std::nullopt};
        return {};
    }
};

} // namespace app_state_tab_shortcut_runs_detail

using namespace app_state_tab_shortcut_runs_detail;

// --- Presses and entries ----------------------------------------------------------------------------

void AppState::performPanelBrowserTabShortcut(BrowserTabShortcutAction action)
{
    const auto& state = m_tabActions.browserTabShortcutSelectionState;
    if (!state.selection)
        return;
    const BrowserTabShortcutSelection selection = *state.selection;
    if (!isCurrentBrowserTabShortcutTarget(selection.target)) {
        clearBrowserTabShortcutTargetNow();
        beep();
        return;
    }
    if (auto batch = takeBrowserTabShortcutCloseBatch(action)) {
        const auto continuation = browserTabShortcutContinuationTarget(*batch, selection.target);
        std::optional<quint64> generation;
        if (continuation)
            generation = replaceBrowserTabShortcutTarget(*continuation, selection.generation);
        if (!generation)
            generation = clearBrowserTabShortcutTargetNow();
        closeBrowserTabShortcutBatch(*batch, selection.target.process(), *generation);
        return;
    }
    if (const auto* generic = selection.target.asGeneric()) {
        performBrowserShortcut(action, generic->tab, generic->process, selection.generation, false);
        return;
    }
    const auto& chrome = *selection.target.asChrome();
    performBrowserShortcut(action, chrome.tab, chrome.process, selection.generation, false);
}

void AppState::performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab)
{
    std::optional<BrowserTabShortcutProcessIdentity> identity;
    const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [](const RunningAppInfo& a) {
        return a.isRunning && a.bundleIdentifier == runsChromeBundleIdentifier;
    });
    if (app != m_apps.runningApps.cend() && m_env.workspace)
        identity = BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, app->pid, runsChromeBundleIdentifier);
    if (!identity) {
        beep();
        return;
    }
    performBrowserShortcut(action, tab, *identity, std::nullopt, false);
}

void AppState::performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab)
{
    const auto identity = m_env.workspace
        ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, tab.ownerPID, tab.bundleIdentifier)
        : std::nullopt;
    if (!identity) {
        beep();
        return;
    }
    performBrowserShortcut(action, tab, *identity, std::nullopt, false);
}

void AppState::performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab,
                                      const BrowserTabShortcutProcessIdentity& expectedProcess,
                                      std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    const QPointer<AppState> self(this);
    const BrowserTabShortcutTarget target = BrowserTabShortcutTarget::chrome(tab, expectedProcess);
    std::function<bool()> isStillValid = [self, target] { return self && self->isCurrentBrowserTabShortcutTarget(target); };
    // Checked again here: the gate's fast path runs without asking whether the target still lives.
    std::function<void()> run = [self, isStillValid, action, tab, expectedProcess, interactionGeneration,
                                 repeatAlreadyBegan] {
        if (self && isStillValid())
            self->performChromeBrowserShortcutAfterPermission(action, tab, expectedProcess, interactionGeneration,
                                                              repeatAlreadyBegan);
    };
    const QString featureName = BrowserTabShortcutActions::permissionFeatureName(action);
    if (action == BrowserTabShortcutAction::close) {
        runAfterChromeAutomationPermission(featureName, true, PermissionResumePolicy::manualRetry, std::move(isStillValid),
                                           {}, std::move(run));
        return;
    }
    runAfterBrowserPermissions(featureName, PermissionResumePolicy::automaticOnce, std::move(isStillValid), {},
                               std::move(run));
}

void AppState::performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab,
                                      const BrowserTabShortcutProcessIdentity& expectedProcess,
                                      std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    const QPointer<AppState> self(this);
    const BrowserTabShortcutTarget target = BrowserTabShortcutTarget::generic(tab, expectedProcess);
    std::function<bool()> isStillValid = [self, target] { return self && self->isCurrentBrowserTabShortcutTarget(target); };
    std::function<void()> run = [self, action, tab, expectedProcess, interactionGeneration, repeatAlreadyBegan] {
        if (self)
            self->performBrowserShortcutAfterPermission(action, tab, expectedProcess, interactionGeneration,
                                                        repeatAlreadyBegan);
    };
    QStringList bundleIdentifiers;
    if (tab.bundleIdentifier)
        bundleIdentifiers.append(*tab.bundleIdentifier);
    const PermissionResumePolicy policy = action == BrowserTabShortcutAction::close ? PermissionResumePolicy::manualRetry
                                                                                     : PermissionResumePolicy::automaticOnce;
    runAfterGenericBrowserPermissions(BrowserTabShortcutActions::permissionFeatureName(action), policy, bundleIdentifiers,
                                      std::move(isStillValid), {}, std::move(run));
}

std::optional<quint64> AppState::beginBrowserTabShortcutRun(BrowserTabShortcutAction action,
                                                            const BrowserTabShortcutTarget& target,
                                                            std::optional<quint64> interactionGeneration,
                                                            bool repeatAlreadyBegan)
{
    // From a tab menu the tab becomes the target first.
    const quint64 generation = interactionGeneration ? *interactionGeneration : selectBrowserTabShortcutTarget(target);
    if (!repeatAlreadyBegan && BrowserTabShortcutActions::coalescesRepeats(action)
        && !m_tabActions.browserTabShortcutRepeatCoordinator.begin({action, target, generation}))
        return std::nullopt; // the running press replays this one
    return generation;
}

// --- Another browser's tab --------------------------------------------------------------------------

void AppState::performBrowserShortcutAfterPermission(BrowserTabShortcutAction action, const GenericTabInfo& tab,
                                                     const BrowserTabShortcutProcessIdentity& expectedProcess,
                                                     std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan)
{
    const BrowserTabShortcutTarget target = BrowserTabShortcutTarget::generic(tab, expectedProcess);
    const auto generation = beginBrowserTabShortcutRun(action, target, interactionGeneration, repeatAlreadyBegan);
    if (!generation)
        return;
    const BrowserTabShortcutRepeatRequest request{action, target, *generation};
    const int tabCount = genericTabCount(tab);
    std::optional<BrowserTabShortcutTabCountExpectation> expectation;
    if (action == BrowserTabShortcutAction::reopenClosed)
        expectation = BrowserTabShortcutTabCountExpectation::moreThan(tabCount);
    else if (action == BrowserTabShortcutAction::close)
        expectation = BrowserTabShortcutTabCountExpectation::fewerThan(tabCount);

    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!coordinator) {
        finishGenericBrowserShortcut(request, BrowserInteractionResult::browserUnavailable, std::nullopt);
        return;
    }
    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<AccessibilityTabsService> tabsService, std::shared_ptr<BrowserTabInteractionGenerationGate> gate,
       BrowserTabShortcutRepeatRequest request, std::optional<BrowserTabShortcutTabCountExpectation> expectation,
       AccessibilityBrowserTabTarget interactionTarget) -> QCoro::Task<void> {
        // Named before they are awaited: GCC 12 destroys temporaries of an awaited expression twice.
        const quint64 generation = request.generation;
        BrowserInteractionCoordinator::ShouldContinue shouldContinue = [gate, generation] {
            return gate->isCurrent(generation);
        };
        const GenericTabInfo tab = interactionTarget.tab;
        auto interaction = coordinator->perform(interactionCommand(request.action), std::move(interactionTarget), true,
                                                std::move(shouldContinue));
        BrowserInteractionResult result = co_await interaction;
        std::optional<GenericTabInfo> activeTab;
        // A press overtaken before anything was sent has nothing to watch for; watching would only
        // hold up this browser's next interaction.
        if (expectation && tabsService && result != BrowserInteractionResult::cancelled) {
            // Whatever else the command answered, the window's tab count tells whether it took effect.
            auto observing = coordinator->serializedFuture(tab.ownerPID, [tabsService, tab, wanted = *expectation] {
                return tabsService->observeShortcutInventory(tab, wanted);
            });
            const BrowserTabShortcutInventoryObservation observation = co_await observing;
            activeTab = observation.activeTab;
            if (observation.didMeetExpectation
                && (result == BrowserInteractionResult::invocationFailed || result == BrowserInteractionResult::timedOut))
                result = BrowserInteractionResult::success;
        }
        if (self)
            self->finishGenericBrowserShortcut(request, result, activeTab);
    }(QPointer<AppState>(this), coordinator, m_env.accessibilityTabsService, m_tabActions.browserTabInteractionGenerationGate,
      request, expectation, AccessibilityBrowserTabTarget{tab, interactionProcess(expectedProcess)});
}

void AppState::finishGenericBrowserShortcut(const BrowserTabShortcutRepeatRequest& request, BrowserInteractionResult result,
                                            const std::optional<GenericTabInfo>& activeTab)
{
    const auto& generic = *request.target.asGeneric();
    if (result == BrowserInteractionResult::success) {
        std::optional<BrowserTabShortcutTarget> next;
        if (activeTab)
            next = BrowserTabShortcutTarget::generic(*activeTab, generic.process);
        completeBrowserTabShortcut(request, next);
        refreshAfterGenericBrowserShortcut(generic.tab, replacesTarget(request.action));
        return;
    }
    m_tabActions.browserTabShortcutRepeatCoordinator.cancel(request.action, request.generation);
    switch (result) {
    case BrowserInteractionResult::targetStale:
    case BrowserInteractionResult::browserUnavailable:
        clearBrowserTabShortcutTarget(request.generation);
        refreshAfterGenericBrowserShortcut(generic.tab, true);
        beep();
        break;
    case BrowserInteractionResult::commandUnavailable:
    case BrowserInteractionResult::commandDisabled:
    case BrowserInteractionResult::invocationFailed:
    case BrowserInteractionResult::timedOut:
        beep();
        break;
    case BrowserInteractionResult::permissionRequired:
        presentGenericBrowserPermissions(BrowserTabShortcutActions::permissionFeatureName(request.action), {});
        break;
    case BrowserInteractionResult::cancelled: // overtaken before the browser was touched
    case BrowserInteractionResult::success:
        break;
    }
}

void AppState::refreshAfterGenericBrowserShortcut(const GenericTabInfo& tab, bool refreshesWindowInventory)
{
    if (tab.bundleIdentifier) {
        scheduleBrowserTabInteractionRefresh(*tab.bundleIdentifier, std::nullopt, refreshesWindowInventory, true);
        return;
    }
    refreshDiaTabs(m_apps.runningApps, true, false);
    refreshAccessibilityTabs(m_apps.runningApps, true, false);
}

// --- A Chrome tab -----------------------------------------------------------------------------------

void AppState::performChromeBrowserShortcutAfterPermission(BrowserTabShortcutAction action, const ChromeTabInfo& tab,
                                                           const BrowserTabShortcutProcessIdentity& expectedProcess,
                                                           std::optional<quint64> interactionGeneration,
                                                           bool repeatAlreadyBegan)
{
    if (m_tabActions.browserTabShortcutChromePermissionProbe || m_tabActions.isChromeAutomationFailureProbeInProgress) {
        beep();
        return;
    }
    const BrowserTabShortcutTarget target = BrowserTabShortcutTarget::chrome(tab, expectedProcess);
    const auto generation = beginBrowserTabShortcutRun(action, target, interactionGeneration, repeatAlreadyBegan);
    if (!generation)
        return;
    auto& repeats = m_tabActions.browserTabShortcutRepeatCoordinator;
    const BrowserTabShortcutRepeatRequest request{action, target, *generation};
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    if (!gate->isCurrent(*generation)) {
        repeats.cancel(action, *generation);
        return;
    }
    const bool chromeRuns = m_env.workspace
        && BrowserTabShortcutProcessIdentityReader::isCurrent(*m_env.workspace, expectedProcess)
        && std::any_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& app) {
               return app.isRunning && app.pid == expectedProcess.ownerPID && app.bundleIdentifier == runsChromeBundleIdentifier;
           });
    if (!chromeRuns || !m_env.chromeTabsService) {
        repeats.cancel(action, *generation);
        if (clearBrowserTabShortcutTarget(*generation))
            beep();
        return;
    }
    ChromeStep step;
    step.action = action;
    step.tab = tab;
    step.process = expectedProcess;
    step.generation = *generation;
    step.gate = gate;
    step.chrome = m_env.chromeTabsService;
    step.workspace = m_env.workspace;
    if (m_tabActions.browserTabShortcutService)
        step.eventPoster = m_tabActions.browserTabShortcutService->eventPoster();
    step.accessibilityTabs = m_env.accessibilityTabsService;
    const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(tab.chromeWindowID);
    if (window != m_tabs.chromeTabsByChromeWindowID.constEnd() && window->systemWindowID != 0)
        step.systemWindowID = window->systemWindowID;
    // One Chrome interaction at a time; a step whose generation the executor has passed yields nothing.
    auto future = m_tabActions.browserTabInteractionExecutor->perform(*generation, [step] { return step.run(); });
    [](QPointer<AppState> self, QFuture<std::optional<BrowserTabShortcutChromeExecutionOutcome>> future,
       BrowserTabShortcutRepeatRequest request) -> QCoro::Task<void> {
        const std::optional<BrowserTabShortcutChromeExecutionOutcome> outcome = co_await future;
        if (self)
            self->finishChromeBrowserShortcut(request, outcome);
    }(QPointer<AppState>(this), std::move(future), request);
}

void AppState::finishChromeBrowserShortcut(const BrowserTabShortcutRepeatRequest& request,
                                           const std::optional<BrowserTabShortcutChromeExecutionOutcome>& outcome)
{
    auto& repeats = m_tabActions.browserTabShortcutRepeatCoordinator;
    if (!outcome) {
        repeats.cancel(request.action, request.generation);
        return;
    }
    const QString featureName = BrowserTabShortcutActions::permissionFeatureName(request.action);
    if (outcome->failure) {
        repeats.cancel(request.action, request.generation);
        const ChromeFailure failure = *outcome->failure;
        if (failure == ChromeFailure::automationFailed || failure == ChromeFailure::processChanged) {
            clearBrowserTabShortcutTarget(request.generation);
            scheduleBrowserTabInteractionRefresh(runsChromeBundleIdentifier, std::nullopt, true, true);
        }
        switch (failure) {
        case ChromeFailure::automationFailed:
            reportChromeAutomationFailure(featureName, ChromeAutomationFailureContext::browserShortcut);
            break;
        case ChromeFailure::keyEventFailed:
            reportBrowserAccessibilityFailure(
                featureName, QuaymarkPermission::automation(runsChromeBundleIdentifier, runsChromeApplicationName));
            break;
        case ChromeFailure::processChanged:
            beep();
            break;
        case ChromeFailure::superseded:
            break;
        }
        return;
    }
    std::optional<BrowserTabShortcutTarget> next;
    if (outcome->snapshot) {
        applyBrowserTabShortcutChromeSnapshot(*outcome->snapshot);
        const auto& tabs = outcome->snapshot->tabs;
        const auto active = std::find_if(tabs.cbegin(), tabs.cend(), [](const ChromeTabInfo& tab) { return tab.isActive; });
        if (active != tabs.cend())
            next = BrowserTabShortcutTarget::chrome(*active, request.target.process());
    }
    completeBrowserTabShortcut(request, next);
    scheduleBrowserTabInteractionRefresh(runsChromeBundleIdentifier, std::nullopt, replacesTarget(request.action),
                                         !outcome->snapshot);
}

void AppState::applyBrowserTabShortcutChromeSnapshot(const ChromeTabOperationResult& snapshot)
{
    QHash<QString, ChromeWindowTabsInfo> windows = m_tabs.chromeTabsByChromeWindowID;
    const auto found = windows.find(snapshot.chromeWindowID);
    if (found == windows.end())
        return;
    // The script reads no favicons: the cached ones stay with their tabs.
    QHash<QString, QByteArray> favicons;
    for (const ChromeTabInfo& tab : std::as_const(found->tabs))
        if (tab.faviconData)
            favicons.insert(tab.id, *tab.faviconData);
    QList<ChromeTabInfo> tabs = snapshot.tabs;
    for (ChromeTabInfo& tab : tabs)
        if (!tab.faviconData && favicons.contains(tab.id))
            tab.faviconData = favicons.value(tab.id);
    found->tabs = std::move(tabs);
    found->activeTabIndex = snapshot.activeTabIndex;
    // A read already under way began before this change: it must not publish an older list.
    ++m_tabActions.chromeTabsRefreshGeneration;
    m_tabActions.isRefreshingChromeTabs = false;
    setChromeTabsByChromeWindowID(std::move(windows));
}

// --- Completion -------------------------------------------------------------------------------------

void AppState::completeBrowserTabShortcut(const BrowserTabShortcutRepeatRequest& request,
                                          const std::optional<BrowserTabShortcutTarget>& next)
{
    if (!replacesTarget(request.action))
        return; // back and forward keep the target
    auto& repeats = m_tabActions.browserTabShortcutRepeatCoordinator;
    std::optional<BrowserTabShortcutTarget> candidate = next;
    if (!candidate && request.action == BrowserTabShortcutAction::reopenClosed)
        candidate = request.target;
    if (candidate) {
        if (const auto nextGeneration = replaceBrowserTabShortcutTarget(*candidate, request.generation)) {
            const BrowserTabShortcutTarget replayed = next ? *next : request.target;
            const auto replay = repeats.followUp(request.action, request.generation, replayed, *nextGeneration);
            if (!replay)
                return;
            // A queued press runs on the new target, through the permission gate again.
            if (const auto* chrome = replay->target.asChrome())
                performBrowserShortcut(replay->action, chrome->tab, chrome->process, replay->generation, true);
            else if (const auto* generic = replay->target.asGeneric())
                performBrowserShortcut(replay->action, generic->tab, generic->process, replay->generation, true);
            return;
        }
    }
    repeats.cancel(request.action, request.generation);
    if (request.action == BrowserTabShortcutAction::close)
        clearBrowserTabShortcutTarget(request.generation);
}

// --- Multi-tab close --------------------------------------------------------------------------------

void AppState::closeBrowserTabShortcutBatch(const BrowserTabShortcutBatchSelection& batch,
                                            const BrowserTabShortcutProcessIdentity& process, quint64 generation)
{
    Q_UNUSED(process); // the batch checks each tab against the lists under the generation instead
    if (const auto* chromeTabs = std::get_if<BrowserTabShortcutBatchSelection::Chrome>(&batch.tabs)) {
        performChromeTabBatch(BrowserTabBatchAction::close, *chromeTabs, generation);
        return;
    }
    const auto& genericTabs = std::get<BrowserTabShortcutBatchSelection::Generic>(batch.tabs);
    performGenericTabBatch(BrowserTabBatchAction::close, genericTabs, generation);
}

// --- Chrome permission checks ------------------------------------------------------------------------

void AppState::runAfterChromeAutomationPermissionHoldingShortcutProbe(quint64 generation, const QString& featureName,
                                                                      PermissionResumePolicy resumePolicy,
                                                                      std::function<bool()> isStillValid,
                                                                      std::function<void()> action)
{
    if (m_tabActions.isChromeAutomationFailureProbeInProgress) {
        beep();
        return;
    }
    if (isChromeAutomationFastPathOpen()) {
        if ((!isStillValid || isStillValid()) && action)
            action();
        return;
    }
    m_tabActions.browserTabShortcutChromePermissionProbe = BrowserTabShortcutPermissionProbeState{generation};
    const QPointer<AppState> self(this);
    // Every way the check can end lets go of the hold: an answer, a request that is no longer
    // wanted, and another request taking its place.
    std::function<bool()> stillValid = [self, generation, isStillValid = std::move(isStillValid)] {
        const bool valid = !isStillValid || isStillValid();
        if (!valid && self)
            self->endBrowserTabShortcutChromePermissionProbe(generation);
        return valid;
    };
    PermissionActionRequest request = chromeGateRequest(
        featureName, chromeBrowserPermissions(true), resumePolicy, std::move(stillValid),
        [self, generation] {
            if (self)
                self->endBrowserTabShortcutChromePermissionProbe(generation);
        },
        [self, generation, action = std::move(action)] {
            if (self)
                self->endBrowserTabShortcutChromePermissionProbe(generation);
            if (action)
                action();
        });
    request.onSuperseded = [self, generation] {
        if (self)
            self->endBrowserTabShortcutChromePermissionProbe(generation);
    };
    submitPermissionRequest(std::move(request));
}

void AppState::endBrowserTabShortcutChromePermissionProbe(quint64 generation)
{
    auto& probe = m_tabActions.browserTabShortcutChromePermissionProbe;
    if (probe && probe->generation == generation)
        probe.reset();
}

} // namespace quaymark
