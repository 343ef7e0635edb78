#include "Services/Permissions/SystemPermissionStatusReader.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

namespace quaymark {

TCCPermissionStatus SystemPermissionStatusReader::status(const QuaymarkPermission& permission) const
{
    using Kind = QuaymarkPermission::Kind;
    switch (permission.kind) {
    case Kind::automation:
        return storedAutomationStatus(permission.targetBundleIdentifier);
    case Kind::browserJavaScript:
        return browserJavaScriptStatus(permission);
    case Kind::accessibility:
        if (!m_sources.accessibility)
            return TCCPermissionStatus::unknown;
        return m_sources.accessibility->isProcessTrusted() ? TCCPermissionStatus::allowed : TCCPermissionStatus::denied;
    case Kind::screenRecording:
        return ScreenRecordingSystemReader::currentStatus(m_sources.permissions.get());
    case Kind::appBackgroundActivity:
        return m_sources.appBackgroundActivity ? m_sources.appBackgroundActivity() : TCCPermissionStatus::denied;
    case Kind::fullDiskAccess:
        // Judged from the gate's samplings, never from here.
        return TCCPermissionStatus::unknown;
    }
    return TCCPermissionStatus::unknown;
}

TCCPermissionStatus SystemPermissionStatusReader::storedAutomationStatus(const QString& bundleIdentifier) const
{
    if (!m_sources.permissions)
        return TCCPermissionStatus::unknown;
    return toTCCPermissionStatus(m_sources.permissions->automationStatus(bundleIdentifier));
}

TCCPermissionStatus SystemPermissionStatusReader::browserJavaScriptStatus(const QuaymarkPermission& permission) const
{
    // Without Automation of the browser no script reaches it, so none can be probed.
    if (storedAutomationStatus(permission.targetBundleIdentifier) != TCCPermissionStatus::allowed)
        return TCCPermissionStatus::denied;
    BrowserJavaScriptAccessStore& store =
        m_sources.javaScriptAccess ? *m_sources.javaScriptAccess : BrowserJavaScriptAccessStore::shared();
    if (!m_sources.scriptRunner)
        return store.isDisabled(permission.targetBundleIdentifier) ? TCCPermissionStatus::denied : TCCPermissionStatus::allowed;
    const std::optional<bool> enabled =
        BrowserJavaScriptAccessStore::probeVerdict(*m_sources.scriptRunner, permission.targetApplicationName);
    // A probe that failed or timed out tells nothing: unknown, and the last verdict stays.
    if (!enabled)
        return TCCPermissionStatus::unknown;
    store.record(permission.targetApplicationName, !*enabled);
    return *enabled ? TCCPermissionStatus::allowed : TCCPermissionStatus::denied;
}

} // namespace quaymark
