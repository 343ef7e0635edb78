#pragma once

#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QHash>
#include <QList>

#include <functional>

namespace quaymark {

// Turns the tracked programs and the state of each permission into access snapshots.
namespace BrowserProgramAccessEvaluator {

enum class PermissionState { granted, missing, grantedAfterRestart };

// Unlocked when every permission the program needs is granted; needsRestart when the only ones
// left wait for a restart; locked otherwise. Keyed by program identifier, one per descriptor.
QHash<QString, BrowserProgramAccessSnapshot>
snapshots(const QList<BrowserProgramDescriptor>& descriptors,
          const std::function<PermissionState(const QuaymarkPermission&)>& permissionState,
          BrowserProgramAccessGeneration generation);

// The state a probe decides from what it read. Locked when a permission fails (Automation denied
// or not determined, Accessibility not allowed, Full Disk Access unavailable); else needsRestart
// when Full Disk Access waits for a restart; else checking while an Automation status is unknown
// or was not read; else unlocked.
BrowserProgramAccessState decide(const QList<QuaymarkPermission>& permissions, TCCPermissionStatus accessibility,
                                 const QHash<QString, TCCPermissionStatus>& automationStatuses,
                                 FullDiskAccessEffectiveState fullDiskAccess);

} // namespace BrowserProgramAccessEvaluator
} // namespace quaymark
