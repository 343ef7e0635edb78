#pragma once

#include "Platform/System/SettingsPanes.hpp"

#include <QPointer>

#include <functional>
#include <memory>

class QObject;

namespace quaymark {

class PanelController;
class PermissionFlowCoordinator;
class SettingsNavigationState;
class SettingsWindowService;
class SimulatedSettingsPaneWindow;

// The program's settings window and the desktop's settings program.
namespace SettingsWindowWiring {

struct Inputs {
    PanelController* panel = nullptr;          // its preview reason, Command-comma and openSettings
    PermissionFlowCoordinator* flow = nullptr; // its waiting request ends when the window closes
    // The settings pages; empty: a plain page naming the category.
    std::function<QWidget*(SettingsNavigationState&)> makeContent;
    // Hides the application drawer, which makes way for the window opened from it.
    std::function<void()> hideApplicationDrawer;
};

// Builds the shared settings window service (owned by `owner`), makes the panel's openSettings
// open it, and returns it.
SettingsWindowService* install(QObject* owner, Inputs inputs);

// On the simulated desktop, the window that stands in for its System Settings whenever a pane
// is opened (owned by `owner`); nullptr for any other settings program.
SimulatedSettingsPaneWindow* installSimulatedSettingsWindow(const std::shared_ptr<platform::SettingsPanes>& panes, QObject* owner);

} // namespace SettingsWindowWiring

} // namespace quaymark
