#include "Stores/AppState/AppState.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace quaymark {

namespace {

const QString tabPermissionsChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString tabPermissionsChromeApplicationName = QStringLiteral("Google Chrome");

} // namespace

QList<QuaymarkPermission> AppStateTabPermissions::chromeBrowserPermissions(bool requiresAccessibility)
{
    QList<QuaymarkPermission> permissions;
    if (requiresAccessibility)
        permissions.append(QuaymarkPermission::accessibility());
    permissions.append(QuaymarkPermission::fullDiskAccess());
    permissions.append(
        QuaymarkPermission::automation(tabPermissionsChromeBundleIdentifier, tabPermissionsChromeApplicationName));
    return permissions;
}

void AppStateTabPermissions::beep()
{
    if (m_env.beep)
        m_env.beep();
    else
        QApplication::beep();
}

bool AppStateTabPermissions::isProcessTrusted() const
{
    return m_env.accessibility && m_env.accessibility->isProcessTrusted();
}

bool AppStateTabPermissions::isChromeAutomationFastPathOpen() const
{
    const FullDiskAccessSnapshotStore& store =
        m_env.fullDiskAccessStore ? *m_env.fullDiskAccessStore : FullDiskAccessSnapshotStore::shared();
    return m_tabActions.chromeAutomationPermissionCache.isConfirmed
        && store.effectiveState() == FullDiskAccessEffectiveState::effective && isProcessTrusted();
}

QuaymarkWindowPresentationContext AppStateTabPermissions::interactionPresentationContext() const
{
    return QuaymarkWindowStyle::currentContext();
}

void AppStateTabPermissions::submitPermissionRequest(PermissionActionRequest request)
{
    if (!m_env.permissionFlow) {
        QuaymarkDiagnostics::error(QStringLiteral("No permission flow for ") + request.featureName);
        if (request.onBlocked)
            request.onBlocked();
        return;
    }
    m_env.permissionFlow->setPendingRequest(std::move(request));
    m_env.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

PermissionActionRequest AppStateTabPermissions::permissionGatedRequest(const QString& featureName, QList<QuaymarkPermission> permissions,
                                                        PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                                        std::function<void()> onBlocked, std::function<void()> action)
{
    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = std::move(permissions);
    request.resumePolicy = resumePolicy;
    request.presentationContext = interactionPresentationContext();
    request.isStillValid = std::move(isStillValid);
    request.onBlocked = std::move(onBlocked);
    request.action = std::move(action);
    return request;
}

void AppStateTabPermissions::submitPermissionGatedAction(const QString& featureName, QList<QuaymarkPermission> permissions,
                                           PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                           std::function<void()> onBlocked, std::function<void()> action)
{
    submitPermissionRequest(permissionGatedRequest(featureName, std::move(permissions), resumePolicy, std::move(isStillValid),
                                                   std::move(onBlocked), std::move(action)));
}

void AppStateTabPermissions::reportPermissionFailure(const QString& featureName, QList<QuaymarkPermission> permissions,
                                       std::function<void()> onBlocked)
{
    const QPointer<AppState> self(&appState());
    // Every permission granted: the failure had another cause.
    submitPermissionGatedAction(featureName, std::move(permissions), PermissionResumePolicy::manualRetry, [] { return true; },
                                std::move(onBlocked), [self] {
                                    if (self)
                                        self->beep();
                                });
}

void AppStateTabPermissions::runAfterChromeAutomationPermission(const QString& featureName, bool requiresFullDiskAccess,
                                                  PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                                  std::function<void()> onDenied, std::function<void()> action)
{
    if (m_tabActions.isChromeAutomationFailureProbeInProgress) {
        if (onDenied)
            onDenied();
        beep();
        return;
    }
    // Without Full Disk Access in the list the confirmed cache alone opens the fast path.
    const bool fastPath = requiresFullDiskAccess ? isChromeAutomationFastPathOpen()
                                                 : m_tabActions.chromeAutomationPermissionCache.isConfirmed;
    if (fastPath) {
        if ((!isStillValid || isStillValid()) && action)
            action();
        return;
    }

    QList<QuaymarkPermission> permissions;
    if (requiresFullDiskAccess) {
        permissions.append(QuaymarkPermission::accessibility());
        permissions.append(QuaymarkPermission::fullDiskAccess());
    }
    permissions.append(
        QuaymarkPermission::automation(tabPermissionsChromeBundleIdentifier, tabPermissionsChromeApplicationName));
    submitChromeGateRequest(featureName, std::move(permissions), resumePolicy, std::move(isStillValid),
                            std::move(onDenied), std::move(action));
}

void AppStateTabPermissions::runAfterBrowserPermissions(const QString& featureName, PermissionResumePolicy resumePolicy,
                                          std::function<bool()> isStillValid, std::function<void()> onBlocked,
                                          std::function<void()> action)
{
    submitChromeGateRequest(featureName, chromeBrowserPermissions(true), resumePolicy, std::move(isStillValid),
                            std::move(onBlocked), std::move(action));
}

PermissionActionRequest AppStateTabPermissions::chromeGateRequest(const QString& featureName, QList<QuaymarkPermission> permissions,
                                                   PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                                   std::function<void()> onBlocked, std::function<void()> action)
{
    const QPointer<AppState> self(&appState());
    // The answer marks the cache; the caller's closure runs either way.
    return permissionGatedRequest(
        featureName, std::move(permissions), resumePolicy, std::move(isStillValid),
        [self, onBlocked = std::move(onBlocked)] {
            if (self)
                self->m_tabActions.chromeAutomationPermissionCache.isConfirmed = false;
            if (onBlocked)
                onBlocked();
        },
        [self, action = std::move(action)] {
            if (self)
                self->m_tabActions.chromeAutomationPermissionCache.isConfirmed = true;
            if (action)
                action();
        });
}

void AppStateTabPermissions::submitChromeGateRequest(const QString& featureName, QList<QuaymarkPermission> permissions,
                                       PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                       std::function<void()> onBlocked, std::function<void()> action)
{
    submitPermissionRequest(chromeGateRequest(featureName, std::move(permissions), resumePolicy, std::move(isStillValid),
                                              std::move(onBlocked), std::move(action)));
}

void AppStateTabPermissions::runAfterFinderAutomationPermission(const QString& featureName, PermissionResumePolicy resumePolicy,
                                                  std::function<bool()> isStillValid, std::function<void()> onDenied,
                                                  std::function<void()> action)
{
    runAfterAutomationPermission(featureName, QStringLiteral("Finder"), QStringLiteral("com.apple.finder"), resumePolicy,
                                 std::move(isStillValid), std::move(onDenied), std::move(action));
}

void AppStateTabPermissions::runAfterAutomationPermission(const QString& featureName, const QString& targetAppName,
                                            const QString& targetBundleIdentifier, PermissionResumePolicy resumePolicy,
                                            std::function<bool()> isStillValid, std::function<void()> onDenied,
                                            std::function<void()> action)
{
    submitPermissionGatedAction(featureName, {QuaymarkPermission::automation(targetBundleIdentifier, targetAppName)},
                                resumePolicy, std::move(isStillValid), std::move(onDenied), std::move(action));
}

void AppStateTabPermissions::reportChromeAutomationFailure(const QString& featureName, ChromeAutomationFailureContext context)
{
    QuaymarkDiagnostics::error(QStringLiteral("Chrome action failed feature=") + featureName + QStringLiteral(" context=")
                               + chromeAutomationFailureContextName(context));
    if (m_tabActions.isChromeAutomationFailureProbeInProgress)
        return;
    m_tabActions.isChromeAutomationFailureProbeInProgress = true;
    m_tabActions.chromeAutomationPermissionCache.isConfirmed = false;
    const quint64 probe = ++m_tabActions.chromeAutomationFailureProbeGeneration;

    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = chromeBrowserPermissions(context != ChromeAutomationFailureContext::browserAction);
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = interactionPresentationContext();
    request.isStillValid = [] { return true; };
    const QPointer<AppState> self(&appState());
    request.onBlocked = [self, probe, context] {
        if (self)
            self->finishChromeAutomationFailureProbe(probe, false, context);
    };
    request.action = [self, probe, context] {
        if (self)
            self->finishChromeAutomationFailureProbe(probe, true, context);
    };
    // Replaced before an answer: the check is over, so Chrome actions run again and a later
    // failure can start a new check. The cache stays unconfirmed.
    request.onSuperseded = [self, probe] {
        if (!self || probe != self->m_tabActions.chromeAutomationFailureProbeGeneration
            || !self->m_tabActions.isChromeAutomationFailureProbeInProgress)
            return;
        self->m_tabActions.isChromeAutomationFailureProbeInProgress = false;
        QuaymarkDiagnostics::info(QStringLiteral("Chrome failure check ended unanswered"));
    };
    submitPermissionRequest(std::move(request));
}

void AppStateTabPermissions::finishChromeAutomationFailureProbe(quint64 probe, bool granted, ChromeAutomationFailureContext context)
{
    m_tabActions.chromeAutomationPermissionCache.isConfirmed = granted;
    if (probe == m_tabActions.chromeAutomationFailureProbeGeneration)
        m_tabActions.isChromeAutomationFailureProbeInProgress = false;
    if (!granted)
        return;
    if (context == ChromeAutomationFailureContext::tabMove)
        showChromeTabMoveFailureAlert(false);
    else
        beep();
}

void AppStateTabPermissions::reportBrowserAccessibilityFailure(const QString& featureName,
                                                 const std::optional<QuaymarkPermission>& automationPermission)
{
    QList<QuaymarkPermission> permissions{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()};
    if (automationPermission)
        permissions.append(*automationPermission);
    reportPermissionFailure(featureName, std::move(permissions), [] {});
}

void AppStateTabPermissions::showChromeTabMoveFailureAlert(bool isPartial)
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    if (isPartial) {
        alert.setText(QuaymarkL10n::string(QStringLiteral("browser.move.partial.title"),
                                           QStringLiteral("Tab Moved, but Not to the Requested Position")));
        alert.setInformativeText(QuaymarkL10n::string(QStringLiteral("browser.move.partial.message"),
                                                      QStringLiteral("Quaymark refreshed the order to match Chrome.")));
    } else {
        alert.setText(QuaymarkL10n::string(QStringLiteral("browser.move.failed.title"),
                                           QStringLiteral("Chrome Didn’t Move the Tab")));
        alert.setInformativeText(QuaymarkL10n::string(QStringLiteral("browser.move.failed.message"),
                                                      QStringLiteral("Quaymark restored the previous order. Try again.")));
    }
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    runVisibleAlert(alert);
}

void AppStateTabPermissions::noteChromeTabScanResult(bool succeeded)
{
    m_tabActions.chromeAutomationPermissionCache.isConfirmed = succeeded;
}

} // namespace quaymark
