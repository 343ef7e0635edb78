#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QSet>
#include <QString>

class QObject;

namespace quaymark {

class Clock;
class NotificationCenter;
class PermissionFlowCoordinator;
class QuaymarkRuntimeStore;
class Scheduler;
class SettingsDrawerActions;
class SettingsDrawerController;
class SettingsDrawerRecentUseTracker;

namespace platform {
class SessionCommands;
class SettingsPanes;
class Workspace;
} // namespace platform

// The settings drawer's content, its tile actions and its recent-use history in the runtime store.
namespace SettingsDrawerWiring {

struct Dependencies {
    QuaymarkRuntimeStore* runtimeStore = nullptr; // nullptr: the shared one
    NotificationCenter* notifications = nullptr;  // nullptr: the shared one
    const Clock* clock = nullptr;                 // nullptr: the system clock
    Scheduler* scheduler = nullptr;               // the delayed search clear, drags, spinners
    // The tiles available now (none: the catalogue's).
    std::function<std::optional<QSet<QString>>()> validItemIDs;
    // What the tiles open and run.
    PermissionFlowCoordinator* permissionFlow = nullptr;
    std::shared_ptr<platform::SettingsPanes> settingsPanes;
    std::shared_ptr<platform::SessionCommands> sessionCommands;
    std::shared_ptr<platform::Workspace> workspace;
};

struct Installed {
    SettingsDrawerRecentUseTracker* recentUse = nullptr;
    SettingsDrawerActions* actions = nullptr;
};

// Installs the content view (made for every drawer window) and returns the history tracker and
// the tile actions (owned by `owner`).
Installed install(SettingsDrawerController& controller, QObject* owner, Dependencies dependencies = {});

} // namespace SettingsDrawerWiring

} // namespace quaymark
