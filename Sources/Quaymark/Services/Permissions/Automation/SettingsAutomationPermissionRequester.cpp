#include "Services/Permissions/Automation/SettingsAutomationPermissionRequester.hpp"

#include "Platform/System/AutomationConsent.hpp"

namespace quaymark {

AutomationPermissionSystemStatus SettingsAutomationPermissionRequester::statusForResult(int result)
{
    switch (result) {
    case platform::AutomationConsent::noError:
        return AutomationPermissionSystemStatus::allowed;
    case platform::AutomationConsent::notPermitted:
        return AutomationPermissionSystemStatus::denied;
    case platform::AutomationConsent::wouldRequireConsent:
        return AutomationPermissionSystemStatus::needsConsent;
    default:
        return AutomationPermissionSystemStatus::unavailable;
    }
}

AutomationPermissionSystemStatus SettingsAutomationPermissionRequester::request(const QString& targetBundleIdentifier) const
{
    if (!m_consent || targetBundleIdentifier.isEmpty())
        return AutomationPermissionSystemStatus::unavailable;
    return statusForResult(m_consent->requestAutomation(targetBundleIdentifier));
}

} // namespace quaymark
