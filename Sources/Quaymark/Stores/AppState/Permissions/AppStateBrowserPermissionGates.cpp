#include "Stores/AppState/AppState.hpp"

#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

AppState& AppStateTabPermissions::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateTabPermissions::appState() const
{
    return static_cast<const AppState&>(*this);
}

void AppStateTabPermissions::runAfterAccessibilityPermission(const QString& featureName, PermissionResumePolicy resumePolicy,
                                               std::function<bool()> isStillValid, std::function<void()> onBlocked,
                                               std::function<void()> action)
{
    submitPermissionGatedAction(featureName, {QuaymarkPermission::accessibility()}, resumePolicy, std::move(isStillValid),
                                std::move(onBlocked), std::move(action));
}

void AppStateTabPermissions::runAfterGenericBrowserPermissions(const QString& featureName, PermissionResumePolicy resumePolicy,
                                                 const QStringList& bundleIdentifiers, std::function<bool()> isStillValid,
                                                 std::function<void()> onBlocked, std::function<void()> action)
{
    submitPermissionGatedAction(featureName, genericBrowserPermissions(bundleIdentifiers), resumePolicy, std::move(isStillValid),
                                std::move(onBlocked), std::move(action));
}

void AppStateTabPermissions::presentGenericBrowserPermissions(const QString& featureName, const QStringList& bundleIdentifiers)
{
    if (!m_env.permissionFlow)
        return;
    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = genericBrowserPermissions(bundleIdentifiers);
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = interactionPresentationContext();
    request.isStillValid = [] { return true; };
    m_env.permissionFlow->setPendingRequest(std::move(request));
    m_env.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
}

QList<QuaymarkPermission> AppStateTabPermissions::genericBrowserPermissions(const QStringList& bundleIdentifiers) const
{
    QList<QuaymarkPermission> permissions{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()};
    QStringList sorted = bundleIdentifiers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const QString& bundleIdentifier : std::as_const(sorted)) {
        // The running application of that browser names the permission; none runs: the identifier.
        QString name = bundleIdentifier;
        for (const RunningAppInfo& app : m_apps.runningApps) {
            if (app.bundleIdentifier && app.bundleIdentifier->compare(bundleIdentifier, Qt::CaseInsensitive) == 0) {
                name = app.name;
                break;
            }
        }
        const auto target = BrowserCapabilityCatalog::inventoryAutomationTarget(bundleIdentifier, name);
        if (!target)
            continue;
        const auto permission = QuaymarkPermission::automation(target->bundleIdentifier, target->name);
        if (!permissions.contains(permission))
            permissions.append(permission);
    }
    return permissions;
}

} // namespace quaymark
