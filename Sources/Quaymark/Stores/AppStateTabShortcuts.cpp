#include "Stores/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Workspace.hpp"
#include "Services/AccessibilityTabsService.hpp"
#include "Services/BrowserTabShortcutPolicies.hpp"
#include "Services/BrowserTabShortcutProcessIdentity.hpp"
#include "Services/PermissionFlowCoordinator.hpp"
#include "Support/QuaymarkWindowStyle.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace app_state_tab_shortcuts_detail {

constexpr auto chromeBundleIdentifier = "com.google.Chrome";

template <typename Tab>
QSet<QString> tabIDs(const QList<Tab>& tabs)
{
    QSet<QString> ids;
    for (const auto& tab : tabs)
        ids.insert(tab.id);
    return ids;
}

QList<GenericTabInfo> windowTabs(const GenericWindowTabsInfo& window)
{
    QList<GenericTabInfo> tabs = window.tabs;
    if (window.singleTab)
        tabs.append(*window.singleTab);
    return tabs;
}

} // namespace app_state_tab_shortcuts_detail

using namespace app_state_tab_shortcuts_detail;

void AppState::setChromeTabShortcutPerformer(std::function<void(const BrowserTabShortcutRepeatRequest&)> performer)
{
    m_tabActions.chromeTabShortcutPerformer = std::move(performer);
}

quint64 AppState::selectBrowserTabShortcutTarget(BrowserTabShortcutTarget target)
{
    auto& values = m_tabActions;
    values.browserTabShortcutRepeatCoordinator.removeAll();
    const quint64 generation = values.browserTabShortcutSelectionState.select(std::move(target));
    values.browserTabInteractionGenerationGate->advance(generation);
    Q_EMIT browserTabShortcutTargetChanged(true);
    return generation;
}

std::optional<quint64> AppState::replaceBrowserTabShortcutTarget(BrowserTabShortcutTarget target, quint64 generation)
{
    const auto next = m_tabActions.browserTabShortcutSelectionState.replace(std::move(target), generation);
    if (next)
        m_tabActions.browserTabInteractionGenerationGate->advance(*next);
    return next;
}

quint64 AppState::clearBrowserTabShortcutTargetNow()
{
    auto& values = m_tabActions;
    const bool hadTarget = values.browserTabShortcutSelectionState.selection.has_value();
    values.browserTabShortcutRepeatCoordinator.removeAll();
    values.browserTabShortcutBatchSelection.reset();
    const quint64 generation = values.browserTabShortcutSelectionState.clear();
    invalidateBrowserTabShortcutInteractions(generation);
    if (hadTarget)
        Q_EMIT browserTabShortcutTargetChanged(false);
    return generation;
}

bool AppState::clearBrowserTabShortcutTarget(quint64 ifCurrentGeneration)
{
    auto& values = m_tabActions;
    const auto generation = values.browserTabShortcutSelectionState.clearIfCurrent(ifCurrentGeneration);
    if (!generation)
        return false;
    values.browserTabShortcutRepeatCoordinator.removeAll();
    values.browserTabShortcutBatchSelection.reset();
    invalidateBrowserTabShortcutInteractions(*generation);
    Q_EMIT browserTabShortcutTargetChanged(false);
    return true;
}

void AppState::invalidateBrowserTabShortcutInteractions(quint64 generation)
{
    m_tabActions.browserTabInteractionGenerationGate->advance(generation);
    // Only records the generation on the executor's thread; nothing to wait for.
    (void)m_tabActions.browserTabInteractionExecutor->invalidate(generation);
}

void AppState::updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& genericTabs, const GenericTabInfo& focusedTab)
{
    QList<GenericTabInfo> kept;
    for (const auto& tab : genericTabs) {
        if (tab.ownerPID == focusedTab.ownerPID && tab.windowID == focusedTab.windowID)
            kept.append(tab);
    }
    const auto identity = m_env.workspace && !kept.isEmpty()
                              ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, focusedTab.ownerPID,
                                                                                 focusedTab.bundleIdentifier)
                              : std::nullopt;
    if (!identity) {
        clearBrowserTabShortcutTargetNow();
        return;
    }
    const auto focused = std::find_if(kept.cbegin(), kept.cend(), [&](const auto& tab) { return tab.id == focusedTab.id; });
    const GenericTabInfo target = focused != kept.cend() ? *focused : kept.last();
    m_tabActions.browserTabShortcutBatchSelection = BrowserTabShortcutBatchSelection::generic(kept);
    selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::generic(target, *identity));
}

void AppState::updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& chromeTabs, const ChromeTabInfo& focusedTab)
{
    QList<ChromeTabInfo> kept;
    for (const auto& tab : chromeTabs) {
        if (tab.chromeWindowID == focusedTab.chromeWindowID)
            kept.append(tab);
    }
    std::optional<BrowserTabShortcutProcessIdentity> identity;
    if (!kept.isEmpty() && m_env.workspace) {
        const QString bundle = QString::fromLatin1(chromeBundleIdentifier);
        const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& a) {
            return a.isRunning && a.bundleIdentifier == bundle;
        });
        if (app != m_apps.runningApps.cend())
            identity = BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, app->pid, bundle);
    }
    if (!identity) {
        clearBrowserTabShortcutTargetNow();
        return;
    }
    const auto focused = std::find_if(kept.cbegin(), kept.cend(), [&](const auto& tab) { return tab.id == focusedTab.id; });
    const ChromeTabInfo target = focused != kept.cend() ? *focused : kept.last();
    m_tabActions.browserTabShortcutBatchSelection = BrowserTabShortcutBatchSelection::chrome(kept);
    selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::chrome(target, *identity));
}

bool AppState::isCurrentBrowserTabShortcutTarget(const BrowserTabShortcutTarget& target) const
{
    const auto& process = target.process();
    if (!m_env.workspace || !BrowserTabShortcutProcessIdentityReader::isCurrent(*m_env.workspace, process))
        return false;
    const auto listed = [&](const QString& bundle) {
        return std::any_of(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& app) {
            return app.isRunning && app.pid == process.ownerPID && app.bundleIdentifier == bundle;
        });
    };
    if (const auto* generic = target.asGeneric()) {
        // A tab read without its browser's identifier goes by the process's.
        if (!listed(generic->tab.bundleIdentifier.value_or(process.bundleIdentifier)))
            return false;
        const auto window = m_tabs.genericTabsByWindowID.constFind(generic->tab.windowID);
        return window != m_tabs.genericTabsByWindowID.constEnd()
            && BrowserTabShortcutTargetLivenessPolicy::contains(generic->tab, *window);
    }
    const auto& chrome = *target.asChrome();
    if (!listed(QString::fromLatin1(chromeBundleIdentifier)))
        return false;
    const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(chrome.tab.chromeWindowID);
    return window != m_tabs.chromeTabsByChromeWindowID.constEnd()
        && std::any_of(window->tabs.cbegin(), window->tabs.cend(), [&](const auto& tab) { return tab.id == chrome.tab.id; });
}

std::optional<BrowserTabShortcutTarget>
AppState::browserTabShortcutContinuationTarget(const BrowserTabShortcutBatchSelection& batch,
                                              const BrowserTabShortcutTarget& target) const
{
    const auto idOf = [](const auto& tab) { return tab.id; };
    if (const auto* generic = target.asGeneric()) {
        const auto* tabs = std::get_if<BrowserTabShortcutBatchSelection::Generic>(&batch.tabs);
        const auto window = m_tabs.genericTabsByWindowID.constFind(generic->tab.windowID);
        if (!tabs || window == m_tabs.genericTabsByWindowID.constEnd() || window->ownerPID != generic->tab.ownerPID)
            return std::nullopt;
        const auto next = BrowserTabShortcutBatchContinuationPolicy::successor(windowTabs(*window), tabIDs(*tabs), idOf);
        return next ? std::optional(BrowserTabShortcutTarget::generic(*next, generic->process)) : std::nullopt;
    }
    const auto& chrome = *target.asChrome();
    const auto* tabs = std::get_if<BrowserTabShortcutBatchSelection::Chrome>(&batch.tabs);
    const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(chrome.tab.chromeWindowID);
    if (!tabs || window == m_tabs.chromeTabsByChromeWindowID.constEnd())
        return std::nullopt;
    const auto next = BrowserTabShortcutBatchContinuationPolicy::successor(window->tabs, tabIDs(*tabs), idOf);
    return next ? std::optional(BrowserTabShortcutTarget::chrome(*next, chrome.process)) : std::nullopt;
}

bool AppState::hasBrowserTabShortcutSelection() const
{
    return m_tabActions.browserTabShortcutSelectionState.selection.has_value();
}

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
    const auto request = m_tabActions.browserTabShortcutRepeatCoordinator.begin({action, selection.target, selection.generation});
    if (request)
        runBrowserTabShortcutRequest(*request);
}

void AppState::performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab,
                                      const BrowserTabShortcutProcessIdentity& expectedProcess,
                                      std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan)
{
    if (m_tabActions.isBrowserTabMoveInProgress)
        return;
    PermissionActionRequest request;
    request.featureName = BrowserTabShortcutActions::permissionFeatureName(action);
    request.permissions = {QuaymarkPermission::accessibility()};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    request.isStillValid = [gate, interactionGeneration] { return !interactionGeneration || gate->isCurrent(*interactionGeneration); };
    const QPointer<AppState> self(this);
    request.action = [self, action, tab, expectedProcess, interactionGeneration, repeatAlreadyBegan] {
        if (!self)
            return;
        const BrowserTabShortcutTarget target = BrowserTabShortcutTarget::generic(tab, expectedProcess);
        const quint64 generation = interactionGeneration ? *interactionGeneration : self->selectBrowserTabShortcutTarget(target);
        const BrowserTabShortcutRepeatRequest run{action, target, generation};
        if (repeatAlreadyBegan) {
            self->runBrowserTabShortcutRequest(run);
            return;
        }
        if (const auto begun = self->m_tabActions.browserTabShortcutRepeatCoordinator.begin(run))
            self->runBrowserTabShortcutRequest(*begun);
    };
    submitPermissionRequest(std::move(request));
}

void AppState::runBrowserTabShortcutRequest(const BrowserTabShortcutRepeatRequest& request)
{
    if (request.target.asGeneric()) {
        runGenericBrowserTabShortcut(request);
        return;
    }
    if (m_tabActions.chromeTabShortcutPerformer) {
        m_tabActions.chromeTabShortcutPerformer(request);
        return;
    }
    // The scripted browser's tab keys are not connected.
    m_tabActions.browserTabShortcutRepeatCoordinator.cancel(request.action, request.generation);
    beep();
}

int AppState::genericTabCount(const GenericTabInfo& tab) const
{
    const auto window = m_tabs.genericTabsByWindowID.constFind(tab.windowID);
    if (window == m_tabs.genericTabsByWindowID.constEnd() || window->ownerPID != tab.ownerPID)
        return 1;
    return int(windowTabs(*window).size());
}

void AppState::runGenericBrowserTabShortcut(const BrowserTabShortcutRepeatRequest& request)
{
    const auto service = m_env.accessibilityTabsService;
    const auto workspace = m_env.workspace;
    if (!service || !workspace) {
        finishGenericBrowserTabShortcut(request, GenericShortcutOutcome::activationFailed, std::nullopt);
        return;
    }
    const auto& generic = *request.target.asGeneric();
    std::optional<BrowserTabShortcutTabCountExpectation> expectation;
    if (request.action == BrowserTabShortcutAction::close)
        expectation = BrowserTabShortcutTabCountExpectation::fewerThan(genericTabCount(generic.tab));
    else if (request.action == BrowserTabShortcutAction::reopenClosed)
        expectation = BrowserTabShortcutTabCountExpectation::moreThan(genericTabCount(generic.tab));
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    const QPointer<AppState> self(this);
    // Selecting the tab and watching the strip wait on the browser: on the executor's thread. An
    // out-of-date generation stops there without a word.
    (void)m_tabActions.browserTabInteractionExecutor->perform(request.generation, [=] {
        const auto finish = [&](GenericShortcutOutcome outcome, std::optional<GenericTabInfo> activeTab) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, request, outcome, activeTab] {
                    if (self)
                        self->finishGenericBrowserTabShortcut(request, outcome, activeTab);
                },
                Qt::QueuedConnection);
            return true;
        };
        if (!gate->isCurrent(request.generation))
            return false;
        if (!service->activate(generic.tab, true, true))
            return gate->isCurrent(request.generation) && finish(GenericShortcutOutcome::activationFailed, std::nullopt);
        const auto& keys = BrowserTabShortcutActions::binding(request.action);
        // Checked and posted under the gate's lock: no newer target can come in between.
        const auto posted = gate->performIfCurrent(request.generation, [&] {
            if (!BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, generic.process))
                return std::optional<bool>();
            return std::optional<bool>(service->postShortcut(keys.keyCode, keys.eventFlags, generic.tab.ownerPID));
        });
        if (!posted)
            return false;
        if (!*posted)
            return finish(GenericShortcutOutcome::processChanged, std::nullopt);
        if (!**posted)
            return finish(GenericShortcutOutcome::keyPostingFailed, std::nullopt);
        if (!expectation)
            return finish(GenericShortcutOutcome::succeeded, std::nullopt);
        const auto observation = service->observeShortcutInventory(generic.tab, *expectation);
        return finish(GenericShortcutOutcome::succeeded, observation.didMeetExpectation ? observation.activeTab : std::nullopt);
    });
}

void AppState::finishGenericBrowserTabShortcut(const BrowserTabShortcutRepeatRequest& request, GenericShortcutOutcome outcome,
                                               const std::optional<GenericTabInfo>& activeTab)
{
    auto& repeats = m_tabActions.browserTabShortcutRepeatCoordinator;
    const auto& generic = *request.target.asGeneric();
    const auto refreshBrowser = [this, &generic] { scheduleBrowserTabObservationRefresh(generic.tab.bundleIdentifier); };
    switch (outcome) {
    case GenericShortcutOutcome::processChanged:
        repeats.cancel(request.action, request.generation);
        clearBrowserTabShortcutTarget(request.generation);
        beep();
        return;
    case GenericShortcutOutcome::activationFailed:
    case GenericShortcutOutcome::keyPostingFailed:
        repeats.cancel(request.action, request.generation);
        reportBrowserAccessibilityFailure(BrowserTabShortcutActions::permissionFeatureName(request.action), std::nullopt);
        refreshBrowser();
        return;
    case GenericShortcutOutcome::succeeded:
        break;
    }

    std::optional<GenericTabInfo> next;
    switch (request.action) {
    case BrowserTabShortcutAction::back:
    case BrowserTabShortcutAction::forward:
        refreshBrowser();
        return;
    case BrowserTabShortcutAction::close:
        next = activeTab;
        break;
    case BrowserTabShortcutAction::reopenClosed:
        next = activeTab ? activeTab : std::optional(generic.tab);
        break;
    }
    if (!next) {
        // The closed tab's window shows no active tab that could be told apart.
        repeats.cancel(request.action, request.generation);
        clearBrowserTabShortcutTarget(request.generation);
        refreshBrowser();
        return;
    }
    const BrowserTabShortcutTarget nextTarget = BrowserTabShortcutTarget::generic(*next, generic.process);
    const auto nextGeneration = replaceBrowserTabShortcutTarget(nextTarget, request.generation);
    if (nextGeneration) {
        if (const auto followUp = repeats.followUp(request.action, request.generation, nextTarget, *nextGeneration))
            runBrowserTabShortcutRequest(*followUp);
    } else {
        repeats.cancel(request.action, request.generation);
    }
    refreshBrowser();
}

void AppState::closeBrowserTabShortcutBatch(const BrowserTabShortcutBatchSelection& batch,
                                            const BrowserTabShortcutProcessIdentity& process, quint64 generation)
{
    const auto* generic = std::get_if<BrowserTabShortcutBatchSelection::Generic>(&batch.tabs);
    if (!generic) {
        if (m_tabActions.chromeTabShortcutPerformer) {
            const auto& tabs = std::get<BrowserTabShortcutBatchSelection::Chrome>(batch.tabs);
            for (const auto& tab : tabs)
                m_tabActions.chromeTabShortcutPerformer(
                    {BrowserTabShortcutAction::close, BrowserTabShortcutTarget::chrome(tab, process), generation});
        } else {
            beep();
        }
        return;
    }
    const auto service = m_env.accessibilityTabsService;
    if (!service || generic->isEmpty()) {
        beep();
        return;
    }
    QList<GenericTabInfo> tabs = *generic;
    // Right to left: a closed tab leaves the places of those before it as they were.
    std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.index > b.index; });
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    const auto workspace = m_env.workspace;
    const std::optional<QString> bundle = tabs.first().bundleIdentifier;
    const QPointer<AppState> self(this);
    (void)m_tabActions.browserTabInteractionExecutor->perform(generation, [=] {
        bool closedAll = true;
        for (const auto& tab : tabs) {
            if (!gate->isCurrent(generation) || !workspace || !BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, process))
                return false;
            const AccessibilityTabCloseResult result = service->closeUsingAccessibility(tab);
            const bool closed =
                result == AccessibilityTabCloseResult::closedTab || result == AccessibilityTabCloseResult::closedWindow;
            closedAll = closed && closedAll;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, closedAll, bundle] {
                if (!self)
                    return;
                if (!closedAll)
                    self->reportBrowserAccessibilityFailure(
                        BrowserTabShortcutActions::permissionFeatureName(BrowserTabShortcutAction::close), std::nullopt);
                self->scheduleBrowserTabObservationRefresh(bundle);
            },
            Qt::QueuedConnection);
        return true;
    });
}

} // namespace quaymark
