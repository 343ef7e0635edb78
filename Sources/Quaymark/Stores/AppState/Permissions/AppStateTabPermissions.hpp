#pragma once

#include "Stores/AppState/AutoQuit/AppStateAutoQuit.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The permission gates of the central state's actions on browsers and other applications: Chrome's
// automation gate and its failure checks, the Accessibility and generic browser gates, and the
// failure notices.
// A layer of AppState: only AppState derives from it.
class AppStateTabPermissions : public AppStateAutoQuit {
public:
    // What any action on the scripted Chrome browser needs: Accessibility (when asked), Full Disk
    // Access, then Chrome automation.
    static QList<QuaymarkPermission> chromeBrowserPermissions(bool requiresAccessibility);
    // The gate of every Chrome action. Beeps while a Chrome failure check runs; runs the action at
    // once when the cache is confirmed, Full Disk Access effective and the process trusted;
    // otherwise asks the permission flow, marking the cache by its answer.
    void runAfterChromeAutomationPermission(const QString& featureName, bool requiresFullDiskAccess,
                                            PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                            std::function<void()> onDenied, std::function<void()> action);
    // A Chrome action failed although it passed the gate: one failure check at a time, which ends
    // in the permission guide or, with everything granted, in the context's notice.
    void reportChromeAutomationFailure(const QString& featureName, ChromeAutomationFailureContext context);
    // A browser action driven through Accessibility failed: guides to a missing permission, else beeps.
    void reportBrowserAccessibilityFailure(const QString& featureName,
                                           const std::optional<QuaymarkPermission>& automationPermission);
    // The alert of a Chrome tab move that landed elsewhere (partial) or did not happen.
    void showChromeTabMoveFailureAlert(bool isPartial);
    // A Chrome tab scan ended while its generation was current: it confirms or withdraws the cache.
    void noteChromeTabScanResult(bool succeeded);
    void beep();
    // The permission gates of actions on browsers and other applications: the action runs once the
    // permissions are present and isStillValid holds, else the guidance shows.
    void runAfterAccessibilityPermission(const QString& featureName, PermissionResumePolicy resumePolicy,
                                         std::function<bool()> isStillValid, std::function<void()> onBlocked,
                                         std::function<void()> action);
    // Accessibility and Full Disk Access, then the inventory automation of each named browser.
    void runAfterGenericBrowserPermissions(const QString& featureName, PermissionResumePolicy resumePolicy,
                                           const QStringList& bundleIdentifiers, std::function<bool()> isStillValid,
                                           std::function<void()> onBlocked, std::function<void()> action);
    // Shows the guidance for those permissions; nothing resumes afterwards.
    void presentGenericBrowserPermissions(const QString& featureName, const QStringList& bundleIdentifiers);
    QList<QuaymarkPermission> genericBrowserPermissions(const QStringList& bundleIdentifiers) const;
    // Accessibility, Full Disk Access and Chrome automation, always through the permission flow;
    // marks the Chrome permission cache by the answer, as the Chrome gate does.
    void runAfterBrowserPermissions(const QString& featureName, PermissionResumePolicy resumePolicy,
                                    std::function<bool()> isStillValid, std::function<void()> onBlocked,
                                    std::function<void()> action);
    // Automation of Finder.
    void runAfterFinderAutomationPermission(const QString& featureName, PermissionResumePolicy resumePolicy,
                                            std::function<bool()> isStillValid, std::function<void()> onDenied,
                                            std::function<void()> action);
    // Automation of one application.
    void runAfterAutomationPermission(const QString& featureName, const QString& targetAppName,
                                      const QString& targetBundleIdentifier, PermissionResumePolicy resumePolicy,
                                      std::function<bool()> isStillValid, std::function<void()> onDenied,
                                      std::function<void()> action);

protected:
    AppStateTabPermissions(Environment environment, QObject* parent) : AppStateAutoQuit(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    // The Chrome gates' request: the answer marks the Chrome permission cache.
    PermissionActionRequest chromeGateRequest(const QString& featureName, QList<QuaymarkPermission> permissions,
                                              PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                              std::function<void()> onBlocked, std::function<void()> action);
    void submitChromeGateRequest(const QString& featureName, QList<QuaymarkPermission> permissions,
                                 PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                 std::function<void()> onBlocked, std::function<void()> action);
    // A request for the permissions, shown in the interaction's window context.
    PermissionActionRequest permissionGatedRequest(const QString& featureName, QList<QuaymarkPermission> permissions,
                                                   PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                                   std::function<void()> onBlocked, std::function<void()> action);
    // Submits that request.
    void submitPermissionGatedAction(const QString& featureName, QList<QuaymarkPermission> permissions,
                                     PermissionResumePolicy resumePolicy, std::function<bool()> isStillValid,
                                     std::function<void()> onBlocked, std::function<void()> action);
    // A failed action whose cause may be a missing permission: the permissions are checked again
    // (guided where one is missing) and the action beeps once all are granted.
    void reportPermissionFailure(const QString& featureName, QList<QuaymarkPermission> permissions,
                                 std::function<void()> onBlocked = {});
    int runVisibleAlert(QMessageBox& alert);
    // Browser tab actions
    bool isChromeAutomationFastPathOpen() const;
    bool isProcessTrusted() const;
    QuaymarkWindowPresentationContext interactionPresentationContext() const;
    void submitPermissionRequest(PermissionActionRequest request);
    void finishChromeAutomationFailureProbe(quint64 probe, bool granted, ChromeAutomationFailureContext context);
};

} // namespace quaymark
