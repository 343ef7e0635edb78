#pragma once

#include <QString>

#include <expected>

namespace quaymark::platform {

// The system switches this desktop really has: light or dark, the warm night colours, hidden
// files in file choosers, the sound output's mute and the microphone's volume; the desktop's
// icons hidden, its dock and its top bar hiding themselves, and background sounds, where its
// shell has such settings.
enum class SystemSetting {
    darkMode,
    nightLight,
    showHiddenFiles,
    outputMuted,
    inputVolume,
    hideDesktopIcons,
    dockAutoHide,
    menuBarAutoHide,
    backgroundSounds,
};

struct SystemSettingError {
    // What an unavailable setting lacks: the setting itself, the sound server or its client
    // (`pactl`) that the sound switches go through, or the running dock (installed, not running).
    enum class Lack { setting, soundServer, soundClient, dockNotRunning };

    // True when this desktop lacks the setting (the message says which key); false when the
    // desktop has it but the read or change failed.
    bool unavailable = false;
    QString message;
    Lack lack = Lack::setting;
};

// Reads and changes those switches. Every call may run a child process or wait for a bus
// answer: call from a worker thread, never the main thread. Safe from any thread.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;

    // A flag's state (darkMode, nightLight, showHiddenFiles, outputMuted).
    virtual std::expected<bool, SystemSettingError> flag(SystemSetting setting) = 0;
    virtual std::expected<void, SystemSettingError> setFlag(SystemSetting setting, bool on) = 0;
    // The microphone's volume in percent, 0 for silent.
    virtual std::expected<int, SystemSettingError> inputVolume() = 0;
    virtual std::expected<void, SystemSettingError> setInputVolume(int percent) = 0;
};

} // namespace quaymark::platform
