#pragma once

#include "Models/Permissions/AutomationPermissionTarget.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace quaymark {

// A permission as the settings window's permission rows show it.
enum class PermissionDisplayStatus { granted, notGranted, denied, needsRestart, unknown };

// One Automation row: the target's bundle identifier, name, icon (null when not installed) and
// status.
struct AutomationPermissionStatusItem {
    QString id;
    QString name;
    QImage icon;
    PermissionDisplayStatus status = PermissionDisplayStatus::unknown;
    bool operator==(const AutomationPermissionStatusItem& other) const
    {
        return id == other.id && name == other.name && status == other.status && icon.cacheKey() == other.icon.cacheKey();
    }
};

// What the permission rows read, built whole from the gates' stores and the stored Automation
// statuses. Main thread.
struct SettingsPermissionSnapshot {
    PermissionDisplayStatus accessibility = PermissionDisplayStatus::unknown;
    PermissionDisplayStatus screenRecording = PermissionDisplayStatus::unknown;
    PermissionDisplayStatus appBackgroundActivity = PermissionDisplayStatus::unknown;
    PermissionDisplayStatus fullDiskAccess = PermissionDisplayStatus::unknown;
    QList<AutomationPermissionStatusItem> automationItems;
    bool operator==(const SettingsPermissionSnapshot&) const = default;

    // What `current` reads besides its arguments; each cheap, on the main thread. An empty one
    // answers no / unknown / none.
    struct Sources {
        std::function<bool()> isAccessibilityTrusted;
        std::function<TCCPermissionStatus()> appBackgroundActivity;
        std::function<bool(const QString& bundleIdentifier)> isInstalled;
        // The icon of a target (for System Events the desktop settings program's); null: none.
        std::function<QImage(const QString& bundleIdentifier)> icon;
    };

    // All statuses unknown, no Automation rows: before the first refresh.
    static SettingsPermissionSnapshot unknown() { return {}; }
    static SettingsPermissionSnapshot current(FullDiskAccessEffectiveState fullDiskAccess,
                                              ScreenRecordingEffectiveState screenRecording,
                                              const QHash<QString, TCCPermissionStatus>& storedAutomationStatuses,
                                              const QList<AutomationPermissionTarget>& preferredAutomationTargets,
                                              const Sources& sources);

    static PermissionDisplayStatus displayStatus(TCCPermissionStatus status);
    static PermissionDisplayStatus displayStatus(FullDiskAccessEffectiveState state);
    static PermissionDisplayStatus displayStatus(ScreenRecordingEffectiveState state);
};

} // namespace quaymark
