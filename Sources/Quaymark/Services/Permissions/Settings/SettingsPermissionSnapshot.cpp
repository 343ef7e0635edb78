#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include "Services/Permissions/Automation/TCCPermissionReader.hpp"

#include <QSet>

namespace quaymark {

PermissionDisplayStatus SettingsPermissionSnapshot::displayStatus(TCCPermissionStatus status)
{
    switch (status) {
    case TCCPermissionStatus::allowed:
        return PermissionDisplayStatus::granted;
    case TCCPermissionStatus::denied:
        return PermissionDisplayStatus::denied;
    case TCCPermissionStatus::notDetermined:
        return PermissionDisplayStatus::notGranted;
    case TCCPermissionStatus::unknown:
        break;
    }
    return PermissionDisplayStatus::unknown;
}

PermissionDisplayStatus SettingsPermissionSnapshot::displayStatus(FullDiskAccessEffectiveState state)
{
    switch (state) {
    case FullDiskAccessEffectiveState::effective:
        return PermissionDisplayStatus::granted;
    case FullDiskAccessEffectiveState::needsRestart:
        return PermissionDisplayStatus::needsRestart;
    case FullDiskAccessEffectiveState::unavailable:
        break;
    }
    return PermissionDisplayStatus::notGranted;
}

PermissionDisplayStatus SettingsPermissionSnapshot::displayStatus(ScreenRecordingEffectiveState state)
{
    switch (state) {
    case ScreenRecordingEffectiveState::effective:
        return PermissionDisplayStatus::granted;
    case ScreenRecordingEffectiveState::needsRestart:
        return PermissionDisplayStatus::needsRestart;
    case ScreenRecordingEffectiveState::unavailable:
        break;
    }
    return PermissionDisplayStatus::notGranted;
}

SettingsPermissionSnapshot SettingsPermissionSnapshot::current(FullDiskAccessEffectiveState fullDiskAccess,
                                                               ScreenRecordingEffectiveState screenRecording,
                                                               const QHash<QString, TCCPermissionStatus>& storedAutomationStatuses,
                                                               const QList<AutomationPermissionTarget>& preferredAutomationTargets,
                                                               const Sources& sources)
{
    SettingsPermissionSnapshot snapshot;
    snapshot.accessibility = sources.isAccessibilityTrusted && sources.isAccessibilityTrusted() ? PermissionDisplayStatus::granted
                                                                                                : PermissionDisplayStatus::notGranted;
    snapshot.screenRecording = displayStatus(screenRecording);
    snapshot.fullDiskAccess = displayStatus(fullDiskAccess);
    snapshot.appBackgroundActivity =
        displayStatus(sources.appBackgroundActivity ? sources.appBackgroundActivity() : TCCPermissionStatus::unknown);

    QSet<QString> preferred;
    for (const auto& target : preferredAutomationTargets)
        preferred.insert(target.bundleIdentifier.toLower());
    static const QString finder = QStringLiteral("com.apple.finder");
    static const QString systemEvents = QStringLiteral("com.apple.systemevents");
    for (const auto& target : TCCPermissionReader::automationTargets(preferredAutomationTargets)) {
        const QString& id = target.bundleIdentifier;
        const TCCPermissionStatus stored = storedAutomationStatuses.value(id, TCCPermissionStatus::unknown);
        const bool installed = sources.isInstalled && sources.isInstalled(id);
        const bool keptAnyway = preferred.contains(id.toLower()) || id == finder || id == systemEvents;
        if (!keptAnyway && stored == TCCPermissionStatus::unknown && !installed)
            continue;
        AutomationPermissionStatusItem item;
        item.id = id;
        item.name = target.name;
        item.status = displayStatus(stored);
        // System Events shows the settings program's icon; another target an icon only where it
        // is installed.
        if (sources.icon && (id == systemEvents || installed))
            item.icon = sources.icon(id);
        snapshot.automationItems.append(std::move(item));
    }
    return snapshot;
}

} // namespace quaymark
