#include "Simulated/SimulatedPermissions.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

namespace quaymark::platform {

SimulatedPermissions::SimulatedPermissions(SimulatedDesktop& desktop) : m_desktop(desktop)
{
    // Emitted under the desktop's lock, on the changing thread: the file follows at once.
    connect(this, &Permissions::permissionsChanged, this, &SimulatedPermissions::publish, Qt::DirectConnection);
}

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

PermissionStatus SimulatedPermissions::freshProcessStatus(PrivacyPermission permission) const
{
    const auto guard = m_desktop.lock();
    const auto& permissions = m_desktop.state().permissions;
    switch (permission) {
    case PrivacyPermission::FullDiskAccess:
        return permissions.fullDiskAccessAfterRestart.value_or(permissions.fullDiskAccess);
    case PrivacyPermission::ScreenRecording:
        return permissions.screenRecordingAfterRestart.value_or(permissions.screenRecording);
    case PrivacyPermission::Accessibility:
        return permissions.accessibilityAfterRestart.value_or(permissions.accessibility);
    }
    return PermissionStatus::Unknown;
}

FreshProcessPermissionStates SimulatedPermissions::freshProcessStates() const
{
    const auto guard = m_desktop.lock();
    FreshProcessPermissionStates states;
    states.fullDiskAccess = freshProcessStatus(PrivacyPermission::FullDiskAccess);
    states.screenRecording = freshProcessStatus(PrivacyPermission::ScreenRecording);
    states.accessibility = freshProcessStatus(PrivacyPermission::Accessibility);
    states.automation = m_desktop.state().permissions.automation;
    // The demo desktop's copies read its states, never the system's.
    states.readsSystem = false;
    for (const RunningApplication& app : m_desktop.workspace().runningApplications()) {
        if (app.hasBundleIdentifier() && states.running.size() < PermissionStateFile::maximumRunning)
            states.running.insert(app.bundleIdentifier);
    }
    return states;
}

bool SimulatedPermissions::publishForFreshProcesses(const QString& path)
{
    {
        const auto guard = m_desktop.lock();
        m_publishedPath = path;
    }
    if (path.isEmpty())
        return false;
    if (!m_followsWorkspace) {
        // Which targets run decides the Automation answer of a copy.
        m_followsWorkspace = true;
        connect(&m_desktop.workspace(), &Workspace::applicationLaunched, this, &SimulatedPermissions::publish);
        connect(&m_desktop.workspace(), &Workspace::applicationTerminated, this, &SimulatedPermissions::publish);
    }
    return PermissionStateFile::write(path, freshProcessStates());
}

void SimulatedPermissions::publish()
{
    // A few hundred bytes into the private runtime folder, only when a permission changes.
    const auto guard = m_desktop.lock();
    if (!m_publishedPath.isEmpty())
        PermissionStateFile::write(m_publishedPath, freshProcessStates());
}

} // namespace quaymark::platform
