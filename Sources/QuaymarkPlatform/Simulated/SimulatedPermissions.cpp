#include "Simulated/SimulatedPermissions.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

PermissionStatus SimulatedPermissions::status(PrivacyPermission permission) const
{
    const auto guard = m_desktop.lock();
    const auto& permissions = m_desktop.state().permissions;
    switch (permission) {
    case PrivacyPermission::FullDiskAccess:
        return permissions.fullDiskAccess;
    case PrivacyPermission::ScreenRecording:
        return permissions.screenRecording;
    case PrivacyPermission::Accessibility:
        return permissions.accessibility;
    }
    return PermissionStatus::Unknown;
}

PermissionStatus SimulatedPermissions::automationStatus(const QString& targetBundleIdentifier) const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().permissions.automation.value(targetBundleIdentifier, PermissionStatus::NotDetermined);
}

} // namespace quaymark::platform
