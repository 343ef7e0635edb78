#pragma once

#include "Platform/Workspace/Workspace.hpp"

namespace quaymark::platform {

// Tells what takes the previous applications to the current ones: ends, launches (an application
// its desktop entry now names otherwise ends and launches again), hides, unhides, deactivations
// and activations, in that order.
void announceWorkspaceChanges(Workspace& workspace, const QList<RunningApplication>& previous,
                              const QList<RunningApplication>& current);

} // namespace quaymark::platform
