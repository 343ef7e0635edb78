#include "Simulated/Settings/SimulatedSettingsPanes.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace quaymark::platform {

namespace {

std::optional<PrivacyPermission> privacyPermission(SimulatedSettingsPane::Permission permission)
{
    switch (permission) {
    case SimulatedSettingsPane::Permission::accessibility:
        return PrivacyPermission::Accessibility;
    case SimulatedSettingsPane::Permission::screenRecording:
        return PrivacyPermission::ScreenRecording;
    case SimulatedSettingsPane::Permission::fullDiskAccess:
        return PrivacyPermission::FullDiskAccess;
    case SimulatedSettingsPane::Permission::automation:
    case SimulatedSettingsPane::Permission::none:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<SimulatedSettingsPane> SimulatedSettingsPanes::pane(const QString& settingsID) const
{
    if (settingsID.isEmpty())
        return std::nullopt;
    const qsizetype cut = settingsID.indexOf(QRegularExpression(QStringLiteral("[?:]")));
    const QString base = cut < 0 ? settingsID : settingsID.left(cut);
    const auto guard = m_desktop.lock();
    const QList<SimulatedSettingsPane>& panes = m_desktop.state().settingsPanes;
    for (const QString& candidate : {settingsID, base}) {
        const auto found = std::find_if(panes.begin(), panes.end(), [&](const SimulatedSettingsPane& p) { return p.id == candidate; });
        if (found != panes.end())
            return *found;
    }
    return std::nullopt;
}

bool SimulatedSettingsPanes::supports(const QString& settingsID) const
{
    return pane(settingsID).has_value();
}

bool SimulatedSettingsPanes::hasLegacyPane(const QString& prefPaneName) const
{
    const auto guard = m_desktop.lock();
    return !prefPaneName.isEmpty() && m_desktop.state().legacySettingsPanes.contains(prefPaneName);
}

void SimulatedSettingsPanes::record(const QString& id)
{
    QMutexLocker locker(&m_mutex);
    m_opened.append(id);
    while (m_opened.size() > maximumRecordedOpens)
        m_opened.removeFirst();
}

QStringList SimulatedSettingsPanes::openedPanes() const
{
    QMutexLocker locker(&m_mutex);
    return m_opened;
}

QCoro::Task<std::optional<QString>> SimulatedSettingsPanes::open(const QString& settingsID)
{
    std::optional<SimulatedSettingsPane> found = pane(settingsID);
    if (!found)
        found = [&]() -> std::optional<SimulatedSettingsPane> {
            // An older page file opens too, under its own name.
            if (!hasLegacyPane(settingsID))
                return std::nullopt;
            SimulatedSettingsPane legacy;
            legacy.id = settingsID;
            legacy.title = QString(settingsID).remove(QStringLiteral(".prefPane"));
            return legacy;
        }();
    if (!found)
        co_return QStringLiteral("System Settings has no pane %1.").arg(settingsID);
    record(settingsID);
    Q_EMIT paneOpened(*found);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SimulatedSettingsPanes::openHome()
{
    record(homeID);
    Q_EMIT homeOpened();
    co_return std::nullopt;
}

bool SimulatedSettingsPanes::isGranted(SimulatedSettingsPane::Permission permission, const QString& automationTarget) const
{
    const auto guard = m_desktop.lock();
    const SimulatedPermissionStates& states = m_desktop.state().permissions;
    switch (permission) {
    case SimulatedSettingsPane::Permission::accessibility:
        return states.accessibility == PermissionStatus::Allowed;
    case SimulatedSettingsPane::Permission::screenRecording:
        return states.screenRecording == PermissionStatus::Allowed;
    case SimulatedSettingsPane::Permission::fullDiskAccess:
        return states.fullDiskAccess == PermissionStatus::Allowed;
    case SimulatedSettingsPane::Permission::automation:
        return states.automation.value(automationTarget, PermissionStatus::NotDetermined) == PermissionStatus::Allowed;
    case SimulatedSettingsPane::Permission::none:
        break;
    }
    return false;
}

void SimulatedSettingsPanes::setGranted(SimulatedSettingsPane::Permission permission, bool granted, const QString& automationTarget)
{
    const PermissionStatus status = granted ? PermissionStatus::Allowed : PermissionStatus::Denied;
    if (const auto privacy = privacyPermission(permission)) {
        m_desktop.setPermission(*privacy, status);
        return;
    }
    if (permission == SimulatedSettingsPane::Permission::automation && !automationTarget.isEmpty())
        m_desktop.setAutomationPermission(automationTarget, status);
}

QStringList SimulatedSettingsPanes::automationTargets() const
{
    const auto guard = m_desktop.lock();
    QStringList targets = m_desktop.state().permissions.automation.keys();
    targets.sort();
    return targets;
}

} // namespace quaymark::platform
