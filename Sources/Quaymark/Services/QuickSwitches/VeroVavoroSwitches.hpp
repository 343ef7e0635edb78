#pragma once

#include "Models/QuickSwitches/VeroVavoroKind.hpp"
#include "Services/QuickSwitches/AppleScript.hpp"
#include "Services/QuickSwitches/VeroVavoroEnvironment.hpp"

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// One switch's state as read.
struct SwitchStatusValue {
    bool isOn = false;
    bool isAvailable = true;
    QString info;

    bool operator==(const SwitchStatusValue&) const = default;
};

// How each quick switch is read from the system and changed. Called from main-thread tasks; the
// waiting runs on the shared pool or in the script runner.
namespace VeroVavoroSwitches {

inline const QString lastMicrophoneVolumeKey = QStringLiteral("Quaymark.veroVavoro.lastMicrophoneVolume");
// The microphone volume taken when none is known or the answer is not a number.
inline constexpr int fallbackMicrophoneVolume = 50;

QCoro::Task<std::expected<SwitchStatusValue, VeroVavoroError>> currentStatus(VeroVavoroKind kind,
                                                                            std::shared_ptr<const VeroVavoroEnvironment> environment);
// The read of a switch that is one blocking job, to run on a pool thread: a desktop setting or a
// preference of the preference tool. None for the switches read otherwise (scripts, seams, none).
std::function<std::expected<SwitchStatusValue, VeroVavoroError>()> blockingRead(VeroVavoroKind kind,
                                                                              const std::shared_ptr<const VeroVavoroEnvironment>& environment);
// None on success, else the error that prevented the change.
QCoro::Task<std::optional<VeroVavoroError>> set(VeroVavoroKind kind, bool isOn, std::shared_ptr<const VeroVavoroEnvironment> environment);

// Whether the desktop's own settings read and change the switch (no script, no automation).
bool isServedByDesktop(VeroVavoroKind kind, const VeroVavoroEnvironment& environment);

// The scripts, exactly as the interpreter gets them.
AppleScript::Script darkModeScript(bool on);
AppleScript::Script outputMutedScript(bool on);
AppleScript::Script dockAutoHideScript(bool on);
AppleScript::Script menuBarAutoHideScript(bool on);
AppleScript::Script inputVolumeScript(int volume);
AppleScript::Script readOutputMutedScript();
AppleScript::Script readInputVolumeScript();

// An input-volume answer as a decimal integer with an optional sign; none for anything else.
std::optional<int> parseVolume(const QString& answer);

} // namespace VeroVavoroSwitches

} // namespace quaymark
