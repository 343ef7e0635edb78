#pragma once

#include <memory>

namespace quaymark {

class PanelView;
class PermissionFlowCoordinator;
class PermissionGuideWiring;

namespace platform {
class SettingsPanes;
}

// What the permission flow and guide use of the program: the desktop settings program's privacy
// pages, the panel's notice, the settings window's Permissions page, the Screen Recording gate and
// the Automation targets started before a check.
namespace PermissionFlowWiring {

// The guide opens the privacy page of the desktop's settings program.
void installSettingsPaneOpener(PermissionGuideWiring& guide, const std::shared_ptr<platform::SettingsPanes>& panes);
// A blocked action names what it lacks in the panel's notice; Screen Recording is read through the
// guide's gate (none: not read there).
void installInPanel(PermissionFlowCoordinator& flow, PanelView& content, PermissionGuideWiring* guide);

} // namespace PermissionFlowWiring

} // namespace quaymark
