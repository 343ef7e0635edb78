#pragma once

class QObject;

namespace quaymark {

class AppState;
class QuaymarkConfigurationStore;
class Scheduler;
class SettingsDrawerActions;
class SettingsDrawerController;
class SettingsDrawerRecentUseTracker;

namespace platform {
struct Platform;
}

// What the settings drawer's tiles do, joined to the program's services: the quick switches, the
// recent-use history, the permission flow, the settings pages, the session commands, the
// application opener, the three side windows and the central state's alerts.
namespace SettingsDrawerActionsWiring {

struct Dependencies {
    SettingsDrawerController& controller; // closing the drawer
    SettingsDrawerRecentUseTracker* recentUse = nullptr;
    AppState& state;
    const platform::Platform& platform;
    QuaymarkConfigurationStore& configuration;
    Scheduler& scheduler;
};

// The actions, owned by `owner` and named "settingsDrawerActions".
SettingsDrawerActions* install(Dependencies dependencies, QObject* owner);

} // namespace SettingsDrawerActionsWiring

} // namespace quaymark
