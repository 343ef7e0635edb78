#pragma once

#include "Models/BrowserProgramAccessSnapshot.hpp"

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

} // namespace BrowserProgramAccessEvaluator
} // namespace quaymark
