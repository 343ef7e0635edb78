#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/AppState/Browsers/Generic/AppStateGenericTabWork.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace generic_tab_actions_detail {

const QString genericActionsDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");
const QString genericActionsEdgeBundleIdentifier = QStringLiteral("com.microsoft.edgemac");

bool genericActionsIs(const std::optional<QString>& bundleIdentifier, const QString& expected)
{
    return bundleIdentifier && bundleIdentifier->compare(expected, Qt::CaseInsensitive) == 0;
}

bool genericActionsIsDia(const std::optional<QString>& bundleIdentifier)
{
    return genericActionsIs(bundleIdentifier, genericActionsDiaBundleIdentifier);
}

// Focuses the Dia tab, then sends the key stroke to Dia's process.
std::function<bool(const DiaTabsService&, const GenericTabInfo&)> genericActionsDiaKeyAction(std::shared_ptr<platform::KeyEvents> keyEvents, quint16 key, quint64 flags)
{
    return [keyEvents = std::move(keyEvents), key, flags](const DiaTabsService& dia, const GenericTabInfo& tab) {
        if (!dia.focus(tab))
            return false;
        return keyEvents && keyEvents->postKeyStroke(key, flags, tab.ownerPID);
    };
}

} // namespace generic_tab_actions_detail

using namespace generic_tab_actions_detail;

// --- Closing ---------------------------------------------------------------------------------------

void AppState::close(const GenericTabInfo& genericTab)
{
    if (isBrowserTabMoveInProgress())
        return;
    QStringList bundleIdentifiers;
    if (genericActionsIsDia(genericTab.bundleIdentifier))
        bundleIdentifiers.append(genericActionsDiaBundleIdentifier);
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        AppFeatureName::closeBrowserTab(), PermissionResumePolicy::manualRetry, bundleIdentifiers,
        [self, genericTab] { return self && self->isCurrentGenericTab(genericTab); }, {},
        [self, genericTab] {
            if (self)
                self->closeGenericTabAfterPermission(genericTab);
        });
}

void AppState::closeGenericTabAfterPermission(const GenericTabInfo& tab)
{
    setGenericTabNote(tab, std::nullopt);
    notePendingClosedGenericTabs({tab.lastingID()});
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    const std::shared_ptr<AccessibilityTabsService> tabs = m_env.accessibilityTabsService;
    const bool isDia = genericActionsIsDia(tab.bundleIdentifier);
    runOnGenericTabProcess(
        tab.ownerPID, generation,
        [dia, tabs, tab, isDia] {
            // A Dia close that fails counts as refused, so that it beeps.
            if (isDia)
                return dia && dia->close(tab) ? AccessibilityTabCloseResult::closedTab : AccessibilityTabCloseResult::failed;
            return tabs ? tabs->closeUsingAccessibility(tab) : AccessibilityTabCloseResult::failed;
        },
        [tab](AppState& state, std::optional<AccessibilityTabCloseResult> result) { state.finishGenericTabClose(tab, result); });
}

void AppState::finishGenericTabClose(const GenericTabInfo& tab, std::optional<AccessibilityTabCloseResult> result)
{
    m_genericTabs.pendingClosedGenericTabIDs.remove(tab.lastingID());
    refreshBrowserWindowInventorySoon();
    if (result) {
        switch (*result) {
        case AccessibilityTabCloseResult::closedTab:
            removeGenericTabFromCache(tab);
            break;
        case AccessibilityTabCloseResult::closedWindow:
            removeGenericBrowserWindowFromState(tab);
            break;
        case AccessibilityTabCloseResult::notClosed:
        case AccessibilityTabCloseResult::notSelected:
        case AccessibilityTabCloseResult::noKeyboardFocus:
            closeGenericTabUsingAutomationIfAvailable(tab, *result);
            break;
        case AccessibilityTabCloseResult::failed:
            beep();
            break;
        case AccessibilityTabCloseResult::unanswered:
            // The browser stalled before anything was sent: the tab stays, and its row says why.
            beep();
            setGenericTabNote(tab, QuaymarkL10n::string(QStringLiteral("browser.tab.close.unanswered"),
                                                        QStringLiteral("The browser didn't answer in time, so this tab wasn't closed")));
            break;
        case AccessibilityTabCloseResult::unconfirmed:
            // The close went out and the browser did not show it in time (it stalled): where the
            // tab stays, its row says so.
            setGenericTabNote(tab, QuaymarkL10n::string(QStringLiteral("browser.tab.close.unconfirmed"),
                                                        QStringLiteral("The browser didn't answer in time, so this tab may not have closed")));
            break;
        }
    }
    refreshGenericTabsAfterAction();
}

void AppState::closeGenericTabUsingAutomationIfAvailable(const GenericTabInfo& tab, AccessibilityTabCloseResult why)
{
    if (!tab.bundleIdentifier || !canCloseGenericTabUsingAutomation(tab)) {
        beep();
        setGenericTabNote(tab, why == AccessibilityTabCloseResult::notSelected
                                   ? QuaymarkL10n::string(QStringLiteral("browser.tab.close.notSelected"),
                                                          QStringLiteral("The browser didn't switch to this tab, so it wasn't closed"))
                               : why == AccessibilityTabCloseResult::noKeyboardFocus
                                   ? QuaymarkL10n::string(QStringLiteral("browser.tab.close.noKeyboardFocus"),
                                                          QStringLiteral("The browser's window didn't take the keyboard, so this tab wasn't closed"))
                                   : QuaymarkL10n::string(QStringLiteral("browser.tab.close.notClosed"),
                                                          QStringLiteral("The browser didn't close this tab")));
        return;
    }
    const QPointer<AppState> self(this);
    runAfterGenericBrowserAutomationPermissions(
        AppFeatureName::closeBrowserTab(), PermissionResumePolicy::automaticOnce, {*tab.bundleIdentifier},
        [self, tab] { return self && self->isCurrentGenericTab(tab); }, {},
        [self, tab] {
            if (self)
                self->closeGenericTabUsingAutomationAfterPermission(tab);
        });
}

bool AppState::canCloseGenericTabUsingAutomation(const GenericTabInfo& tab) const
{
    if (genericActionsIsDia(tab.bundleIdentifier))
        return true;
    std::optional<QUrl> bundleURL;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (app.pid == tab.ownerPID) {
            bundleURL = app.bundleURL;
            break;
        }
    }
    return VerticalRunningAppPolicy::browserTabMoveCapability(tab.bundleIdentifier, bundleURL).has_value();
}

void AppState::closeGenericTabUsingAutomationAfterPermission(const GenericTabInfo& tab)
{
    notePendingClosedGenericTabs({tab.lastingID()});
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    const std::shared_ptr<AccessibilityTabsService> tabs = m_env.accessibilityTabsService;
    const bool isDia = genericActionsIsDia(tab.bundleIdentifier);
    runOnGenericTabProcess(
        tab.ownerPID, generation,
        [dia, tabs, tab, isDia] {
            if (isDia)
                return dia && dia->close(tab);
            return tabs && tabs->closeUsingAutomation(tab);
        },
        [tab](AppState& state, std::optional<bool> closed) {
            state.m_genericTabs.pendingClosedGenericTabIDs.remove(tab.lastingID());
            state.refreshBrowserWindowInventorySoon();
            if (closed && *closed) {
                state.removeGenericTabFromCache(tab);
            } else if (closed) {
                QStringList bundleIdentifiers;
                if (tab.bundleIdentifier)
                    bundleIdentifiers.append(*tab.bundleIdentifier);
                state.reportGenericBrowserAutomationFailure(AppFeatureName::closeBrowserTab(), bundleIdentifiers);
            }
            state.refreshGenericTabsAfterAction();
        });
}

void AppState::setGenericTabNote(const GenericTabInfo& tab, std::optional<QString> note)
{
    static constexpr qsizetype maximumNotes = 32;
    QHash<QString, QString>& notes = m_tabs.genericTabNotes;
    if (note ? notes.value(tab.lastingID()) == *note : !notes.contains(tab.lastingID()))
        return;
    if (note) {
        if (notes.size() >= maximumNotes && !notes.contains(tab.lastingID()))
            notes.erase(notes.begin());
        notes.insert(tab.lastingID(), *note);
    } else {
        notes.remove(tab.lastingID());
    }
    Q_EMIT genericTabNotesChanged();
}

void AppState::removeGenericTabFromCache(const GenericTabInfo& tab)
{
    const auto found = m_tabs.genericTabsByWindowID.constFind(tab.windowID);
    if (found == m_tabs.genericTabsByWindowID.constEnd())
        return;
    QHash<quint32, GenericWindowTabsInfo> windows = m_tabs.genericTabsByWindowID;
    if (found->singleTab && found->singleTab->lastingID() == tab.lastingID()) {
        windows.remove(tab.windowID);
        setGenericTabsByWindowID(std::move(windows));
        return;
    }
    QList<GenericTabInfo> rest;
    for (const GenericTabInfo& candidate : found->tabs)
        if (candidate.lastingID() != tab.lastingID())
            rest.append(candidate);
    if (rest.size() == found->tabs.size())
        return;
    GenericWindowTabsInfo window;
    window.id = found->id;
    window.ownerPID = found->ownerPID;
    window.isPrivate = found->isPrivate;
    if (rest.size() == 1)
        window.singleTab = rest.first();
    else if (rest.size() > 1)
        window.tabs = std::move(rest);
    windows.insert(tab.windowID, std::move(window));
    setGenericTabsByWindowID(std::move(windows));
}

void AppState::removeGenericBrowserWindowFromState(const GenericTabInfo& tab)
{
    for (const RunningAppInfo& app : m_apps.runningApps) {
        for (const WindowInfo& window : app.windows) {
            if (window.id == tab.windowID && window.ownerPID == tab.ownerPID) {
                // Copies: the removal rewrites the list they live in.
                removeBrowserWindowFromState(WindowInfo(window), QString(app.id));
                return;
            }
        }
    }
    removeGenericTabFromCache(tab);
}

// --- New tabs --------------------------------------------------------------------------------------

void AppState::newGenericTab(const GenericWindowTabsInfo& in)
{
    if (isBrowserTabMoveInProgress())
        return;
    bool isDia = false;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (app.pid == in.ownerPID && app.isRunning) {
            isDia = genericActionsIsDia(app.bundleIdentifier);
            break;
        }
    }
    const QPointer<AppState> self(this);
    const quint32 windowID = in.id;
    const qint32 ownerPID = in.ownerPID;
    auto isStillValid = [self, windowID, ownerPID] {
        if (!self)
            return false;
        const auto window = self->m_tabs.genericTabsByWindowID.constFind(windowID);
        return window != self->m_tabs.genericTabsByWindowID.constEnd() && window->ownerPID == ownerPID;
    };
    runAfterGenericBrowserPermissions(AppFeatureName::newBrowserTab(), PermissionResumePolicy::automaticOnce,
                                      isDia ? QStringList{genericActionsDiaBundleIdentifier} : QStringList{},
                                      std::move(isStillValid), {}, [self, in, isDia] {
                                          if (!self)
                                              return;
                                          if (isDia)
                                              self->newDiaTabAfterPermission(in);
                                          else
                                              self->newGenericTabAfterPermission(in);
                                      });
}

void AppState::newDiaTabAfterPermission(const GenericWindowTabsInfo& in)
{
    std::optional<WindowInfo> target;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        for (const WindowInfo& window : app.windows) {
            if (window.id == in.id && window.ownerPID == in.ownerPID) {
                target = window;
                break;
            }
        }
        if (target)
            break;
    }
    if (!target) {
        beep();
        return;
    }
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    runOnGenericTabProcess(
        in.ownerPID, generation, [dia, window = *target] { return dia && dia->newTab(window); },
        [](AppState& state, std::optional<bool> opened) {
            if (!opened)
                return;
            if (!*opened)
                state.presentGenericBrowserPermissions(AppFeatureName::newBrowserTab(), {genericActionsDiaBundleIdentifier});
            state.refreshGenericTabsAfterAction();
        });
}

void AppState::newGenericTabAfterPermission(const GenericWindowTabsInfo& in)
{
    const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(),
                                  [&](const RunningAppInfo& candidate) { return candidate.pid == in.ownerPID && candidate.isRunning; });
    const std::optional<BrowserTabShortcutProcessIdentity> process = app != m_apps.runningApps.cend() && m_env.workspace
        ? BrowserTabShortcutProcessIdentityReader::current(*m_env.workspace, in.ownerPID, app->bundleIdentifier)
        : std::nullopt;
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!process || !coordinator) {
        beep();
        return;
    }
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    AccessibilityBrowserWindowTarget target{
        in, BrowserInteractionProcessIdentity{process->ownerPID, process->bundleIdentifier, process->launchDate.value_or(QDateTime())},
        std::nullopt, std::nullopt};
    [](QPointer<AppState> self, std::shared_ptr<BrowserInteractionCoordinator> coordinator,
       std::shared_ptr<BrowserTabInteractionGenerationGate> gate, AccessibilityBrowserWindowTarget target, quint64 generation,
       QString bundleIdentifier) -> QCoro::Task<void> {
        // Outside the awaited expression: GCC 12 destroys temporaries of an awaited expression twice.
        BrowserInteractionCoordinator::ShouldContinue shouldContinue = [gate, generation] { return gate->isCurrent(generation); };
        auto command = coordinator->performWindowCommand(BrowserInteractionCommand::newTab, std::move(target), true,
                                                         std::move(shouldContinue));
        const BrowserInteractionResult result = co_await command;
        if (!self || result == BrowserInteractionResult::cancelled)
            co_return;
        self->answerNewBrowserTabResult(result);
        self->scheduleBrowserTabInteractionRefresh(bundleIdentifier, std::nullopt, true, true);
    }(QPointer<AppState>(this), coordinator, gate, std::move(target), generation, process->bundleIdentifier);
}

void AppState::newGenericTab(const GenericTabInfo& after)
{
    if (isBrowserTabMoveInProgress())
        return;
    if (genericActionsIsDia(after.bundleIdentifier)) {
        runDiaTabAction(AppFeatureName::newBrowserTab(), after,
                        [](const DiaTabsService& dia, const GenericTabInfo& tab) { return dia.newTab(tab); });
        return;
    }
    runGenericTabAction(AppFeatureName::newBrowserTab(), after.ownerPID,
                        [after](const AccessibilityTabsService& tabs) { return tabs.newTab(after); });
}

// --- Reload, duplicate, private window ---------------------------------------------------------------

void AppState::reload(const GenericTabInfo& genericTab)
{
    if (isBrowserTabMoveInProgress())
        return;
    requestBrowserFaviconRefresh(genericTab);
    if (genericActionsIsDia(genericTab.bundleIdentifier)) {
        runDiaTabAction(AppFeatureName::refreshBrowserTab(), genericTab,
                        genericActionsDiaKeyAction(m_env.keyEvents, platform::VirtualKey::R,
                                                   AccessibilityTabsService::commandFlag));
        return;
    }
    runGenericTabAction(AppFeatureName::refreshBrowserTab(), genericTab.ownerPID,
                        [genericTab](const AccessibilityTabsService& tabs) {
                            return tabs.activate(genericTab, false, false)
                                && tabs.postCommand(platform::VirtualKey::R, genericTab.ownerPID);
                        });
}

void AppState::duplicate(const GenericTabInfo& genericTab)
{
    if (isBrowserTabMoveInProgress())
        return;
    if (genericActionsIsDia(genericTab.bundleIdentifier)) {
        runDiaTabAction(AppFeatureName::duplicateBrowserTab(), genericTab,
                        [](const DiaTabsService& dia, const GenericTabInfo& tab) { return dia.duplicate(tab); });
        return;
    }
    if (genericActionsIs(genericTab.bundleIdentifier, genericActionsEdgeBundleIdentifier)) {
        const QPointer<AppState> self(this);
        runAfterGenericBrowserAutomationPermissions(
            AppFeatureName::duplicateBrowserTab(), PermissionResumePolicy::automaticOnce, {genericActionsEdgeBundleIdentifier},
            [self, genericTab] { return self && self->isCurrentGenericTab(genericTab); }, {},
            [self, genericTab] {
                if (self)
                    self->runGenericTabActionAfterPermission(AppFeatureName::duplicateBrowserTab(), genericTab.ownerPID,
                                                             [genericTab](const AccessibilityTabsService& tabs) {
                                                                 return tabs.duplicateUsingAutomation(genericTab);
                                                             });
            });
        return;
    }
    runGenericTabAction(AppFeatureName::duplicateBrowserTab(), genericTab.ownerPID,
                        [genericTab](const AccessibilityTabsService& tabs) { return tabs.duplicate(genericTab); });
}

void AppState::openInPrivateWindow(const GenericTabInfo& genericTab)
{
    if (isBrowserTabMoveInProgress())
        return;
    if (genericActionsIsDia(genericTab.bundleIdentifier)) {
        runDiaTabAction(AppFeatureName::openBrowserTabPrivate(), genericTab,
                        genericActionsDiaKeyAction(m_env.keyEvents, platform::VirtualKey::N,
                                                   AccessibilityTabsService::commandShiftFlags));
        return;
    }
    runGenericTabAction(AppFeatureName::openBrowserTabPrivate(), genericTab.ownerPID,
                        [genericTab](const AccessibilityTabsService& tabs) { return tabs.openInPrivateWindow(genericTab); });
}

// --- Runners ---------------------------------------------------------------------------------------

void AppState::runDiaTabAction(const QString& featureName, const GenericTabInfo& tab, DiaTabAction action)
{
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        featureName, PermissionResumePolicy::automaticOnce, {genericActionsDiaBundleIdentifier},
        [self, tab] { return self && self->isCurrentGenericTab(tab); }, {},
        [self, featureName, tab, action = std::move(action)] {
            if (self)
                self->runDiaTabActionAfterPermission(featureName, tab, action);
        });
}

void AppState::runDiaTabActionAfterPermission(const QString& featureName, const GenericTabInfo& tab, DiaTabAction action)
{
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    runOnGenericTabProcess(
        tab.ownerPID, generation, [dia, tab, action = std::move(action)] { return dia && action(*dia, tab); },
        [featureName](AppState& state, std::optional<bool> succeeded) {
            if (!succeeded)
                return;
            if (!*succeeded)
                state.presentGenericBrowserPermissions(featureName, {genericActionsDiaBundleIdentifier});
            state.refreshGenericTabsAfterAction();
        });
}

void AppState::runGenericTabAction(const QString& featureName, qint32 ownerPID, GenericTabAction action)
{
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(featureName, PermissionResumePolicy::automaticOnce, {}, [] { return true; }, {},
                                      [self, featureName, ownerPID, action = std::move(action)] {
                                          if (self)
                                              self->runGenericTabActionAfterPermission(featureName, ownerPID, action);
                                      });
}

void AppState::runGenericTabActionAfterPermission(const QString& featureName, qint32 ownerPID, GenericTabAction action)
{
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const std::shared_ptr<AccessibilityTabsService> tabs = m_env.accessibilityTabsService;
    runOnGenericTabProcess(
        ownerPID, generation, [tabs, action = std::move(action)] { return tabs && action(*tabs); },
        [featureName](AppState& state, std::optional<bool> succeeded) {
            if (!succeeded)
                return;
            if (!*succeeded) {
                if (state.isProcessTrusted())
                    state.beep();
                else
                    state.presentGenericBrowserPermissions(featureName, {});
            }
            state.refreshGenericTabsAfterAction();
        });
}

void AppState::refreshGenericTabsAfterAction()
{
    refreshDiaTabs(m_apps.runningApps, true, false);
    refreshAccessibilityTabs(m_apps.runningApps, true, false);
}

// --- Automation permissions and failures -----------------------------------------------------------

void AppState::runAfterGenericBrowserAutomationPermissions(const QString& featureName, PermissionResumePolicy resumePolicy,
                                                           const QStringList& bundleIdentifiers,
                                                           std::function<bool()> isStillValid,
                                                           std::function<void()> onBlocked, std::function<void()> action)
{
    submitPermissionGatedAction(featureName, genericBrowserAutomationPermissions(bundleIdentifiers), resumePolicy,
                                std::move(isStillValid), std::move(onBlocked), std::move(action));
}

QList<QuaymarkPermission> AppState::genericBrowserAutomationPermissions(const QStringList& bundleIdentifiers) const
{
    QList<QuaymarkPermission> permissions = genericBrowserPermissions(bundleIdentifiers);
    QStringList sorted = bundleIdentifiers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const QString& bundleIdentifier : std::as_const(sorted)) {
        // Bundle identifiers name one application whatever their letter case: one target each.
        const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(), [&](const RunningAppInfo& candidate) {
            return candidate.bundleIdentifier && candidate.bundleIdentifier->compare(bundleIdentifier, Qt::CaseInsensitive) == 0;
        });
        const bool runs = app != m_apps.runningApps.cend();
        const bool isCachedChromium = runs && app->bundleURL
            && VerticalRunningAppPolicy::chromiumBrowserCache()
                   .result(VerticalRunningAppPolicy::standardizedBundlePath(*app->bundleURL))
                   .value_or(false);
        const auto target = BrowserCapabilityCatalog::actionAutomationTarget(bundleIdentifier, runs ? app->name : bundleIdentifier,
                                                                             isCachedChromium);
        if (!target)
            continue;
        const bool listed = std::any_of(permissions.cbegin(), permissions.cend(), [&](const QuaymarkPermission& permission) {
            return permission.kind == QuaymarkPermission::Kind::automation
                && permission.targetBundleIdentifier.compare(target->bundleIdentifier, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            permissions.append(QuaymarkPermission::automation(target->bundleIdentifier, target->name));
    }
    return permissions;
}

void AppState::reportGenericBrowserAutomationFailure(const QString& featureName, const QStringList& bundleIdentifiers)
{
    reportPermissionFailure(featureName, genericBrowserAutomationPermissions(bundleIdentifiers));
}

} // namespace quaymark
