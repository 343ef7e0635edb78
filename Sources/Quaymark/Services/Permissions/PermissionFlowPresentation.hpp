#pragma once

#include "Models/Permissions/AutomationPermissionTarget.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Permissions/PermissionEffectiveState.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// What the permissions page shows for the flow now running: one state per permission, the
// permissions in their listing order (each once) and the applications whose automation is listed.
struct PermissionFlowPresentation {
    QString featureName;
    QHash<QString, PermissionEffectiveState> statesByPermissionID;
    QStringList orderedPermissionIDs;
    QList<AutomationPermissionTarget> automationTargets;

    QSet<QString> missingPermissionIDs() const;
    QSet<QString> restartPermissionIDs() const;
    // The first listed missing id; else the first listed one waiting for a restart; else none.
    std::optional<QString> scrollTargetID() const;
    // The sentence above the list: enable what is missing, else restart to finish; else none.
    std::optional<QString> headerText() const;

    bool operator==(const PermissionFlowPresentation&) const = default;
};

namespace PermissionEffectiveStates {
// Allowed is in force; denied, undecided and unreadable are missing.
PermissionEffectiveState fromStatus(TCCPermissionStatus status);
// No snapshot is missing.
PermissionEffectiveState fromFullDiskAccess(std::optional<FullDiskAccessEffectiveState> state);
PermissionEffectiveState fromScreenRecording(std::optional<ScreenRecordingEffectiveState> state);
} // namespace PermissionEffectiveStates

// The listing order of a request's permissions: Accessibility, Screen Recording, background
// activity, Full Disk Access, then automation and browser JavaScript by bundle identifier; a
// permission given twice stays at its first place.
QList<QuaymarkPermission> orderedUniquePermissions(const QList<QuaymarkPermission>& permissions);

} // namespace quaymark
