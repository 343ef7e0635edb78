#include "Simulated/SimulatedDesktop.hpp"

#include "Simulated/Accessibility/SimulatedStatusLabels.hpp"
#include "Simulated/SimulatedNetworkConfigurationTool.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Simulated/SimulatedVolumes.hpp"

#include <algorithm>

namespace quaymark::platform {

void SimulatedDesktop::setPermission(PrivacyPermission permission, PermissionStatus status, PermissionTakesEffect takesEffect)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto& permissions = m_state.permissions;
    PermissionStatus* target = nullptr;
    std::optional<PermissionStatus>* afterRestart = nullptr;
    switch (permission) {
    case PrivacyPermission::FullDiskAccess:
        target = &permissions.fullDiskAccess;
        afterRestart = &permissions.fullDiskAccessAfterRestart;
        break;
    case PrivacyPermission::ScreenRecording:
        target = &permissions.screenRecording;
        afterRestart = &permissions.screenRecordingAfterRestart;
        break;
    case PrivacyPermission::Accessibility:
        target = &permissions.accessibility;
        afterRestart = &permissions.accessibilityAfterRestart;
        break;
    }
    if (takesEffect == PermissionTakesEffect::afterRestart) {
        const std::optional<PermissionStatus> pending = status == *target ? std::nullopt : std::optional(status);
        if (*afterRestart == pending)
            return;
        *afterRestart = pending;
    } else {
        if (*target == status && !afterRestart->has_value())
            return;
        *target = status;
        afterRestart->reset();
    }
    Q_EMIT m_permissions->permissionsChanged();
}

void SimulatedDesktop::setAutomationPermission(const QString& targetBundleIdentifier, PermissionStatus status)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (m_state.permissions.automation.value(targetBundleIdentifier, PermissionStatus::NotDetermined) == status
        && m_state.permissions.automation.contains(targetBundleIdentifier))
        return;
    m_state.permissions.automation.insert(targetBundleIdentifier, status);
    Q_EMIT m_permissions->permissionsChanged();
}

void SimulatedDesktop::setLoginItemStatus(LoginItemStatus status)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    m_state.loginItem = status;
}

void SimulatedDesktop::setAccessibilityResponds(qint32 pid, bool responds)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (auto* app = mutableRunning(pid))
        app->accessibilityResponds = responds;
}

void SimulatedDesktop::setAllowsJavaScriptFromAppleEvents(qint32 pid, bool allows)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (auto* app = mutableRunning(pid))
        app->allowsJavaScriptFromAppleEvents = allows;
}

void SimulatedDesktop::setAccessibilityAnswerDelay(qint32 pid, std::optional<Duration> delay)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (auto* app = mutableRunning(pid))
        app->accessibilityAnswerDelay = delay;
}

void SimulatedDesktop::setWindowNumberLookupAvailable(bool available)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    m_state.windowNumberLookupAvailable = available;
}

bool SimulatedDesktop::setStatusLabel(qint32 pid, std::optional<QString> label)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    app->statusLabel = std::move(label);
    m_statusLabels->sync(m_state);
    return true;
}

std::optional<bool> SimulatedDesktop::isNetworkServiceConnected(const QString& name) const
{
    for (const auto& service : m_networkConfiguration->services()) {
        if (service.name == name)
            return service.isConnected;
    }
    return std::nullopt;
}

bool SimulatedDesktop::mountVolume(MountedVolume volume)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (volume.path.isEmpty())
        return false;
    if (std::any_of(m_state.volumes.cbegin(), m_state.volumes.cend(), [&](const MountedVolume& v) { return v.path == volume.path; }))
        return false;
    m_state.volumes.append(volume);
    m_volumes->announceMount(volume);
    return true;
}

bool SimulatedDesktop::unmountVolume(const QString& path)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    const auto it = std::find_if(m_state.volumes.cbegin(), m_state.volumes.cend(), [&](const MountedVolume& v) { return v.path == path; });
    if (it == m_state.volumes.cend())
        return false;
    const MountedVolume volume = *it;
    m_state.volumes.erase(it);
    m_volumes->announceUnmount(volume);
    return true;
}

bool SimulatedDesktop::restartSystemProcess(const QString& processName)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (processName == QLatin1String("cfprefsd")) {
        ++m_systemProcessRestarts[processName];
        return m_preferenceDomains->synchronize();
    }
    QString bundleIdentifier;
    if (processName == QLatin1String("Dock"))
        bundleIdentifier = QStringLiteral("com.apple.dock");
    else if (processName == QLatin1String("Finder"))
        bundleIdentifier = fileManagerBundleIdentifier;
    const SimulatedApplication* running = bundleIdentifier.isEmpty() ? nullptr : installedApplication(bundleIdentifier);
    if (!running || !running->isRunning)
        return false;
    const qint32 pid = running->info.pid;
    QList<SimulatedWindow> windows;
    for (const SimulatedWindow* window : windowsOf(pid))
        windows.prepend(*window); // back to front, so they reopen in the same order
    quit(pid, true);
    const std::optional<qint32> relaunched = launch(bundleIdentifier, false, false);
    if (!relaunched)
        return false;
    for (SimulatedWindow window : windows) {
        window.number = 0;
        window.ownerPid = *relaunched;
        openWindow(std::move(window));
    }
    ++m_systemProcessRestarts[processName];
    return true;
}

int SimulatedDesktop::systemProcessRestarts(const QString& processName) const
{
    const auto guard = lock();
    return m_systemProcessRestarts.value(processName);
}

} // namespace quaymark::platform
