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
class QuaymarkRuntimeStore;
class Scheduler;
class SettingsDrawerController;
class SettingsDrawerRecentUseTracker;

namespace platform {
class PreferenceDomains;
class SessionCommands;
class SettingsPanes;
} // namespace platform

// The settings drawer's content and its recent-use history in the runtime store.
namespace SettingsDrawerWiring {

struct Dependencies {
    QuaymarkRuntimeStore* runtimeStore = nullptr; // nullptr: the shared one
    NotificationCenter* notifications = nullptr;  // nullptr: the shared one
    const Clock* clock = nullptr;                 // nullptr: the system clock
    Scheduler* scheduler = nullptr;               // the delayed search clear, drags and spinners
    // The tiles available now (none: the catalogue's).
    std::function<std::optional<QSet<QString>>()> validItemIDs;
    // What decides which tiles this machine offers: the desktop's settings pages and the user's
    // preferences (the catalogue takes them unless it already decided).
    std::shared_ptr<platform::SettingsPanes> settingsPanes;
    std::shared_ptr<platform::PreferenceDomains> preferences;
    // What takes the session's commands: Lock Screen is offered where it can lock.
    std::shared_ptr<platform::SessionCommands> sessionCommands;
};

// Installs the content view (made for every drawer window; its tiles act through the owner's
// child "settingsDrawerActions", looked up when the view is made) and returns the history
// tracker (owned by `owner`).
SettingsDrawerRecentUseTracker* install(SettingsDrawerController& controller, QObject* owner, Dependencies dependencies = {});

} // namespace SettingsDrawerWiring

} // namespace quaymark
