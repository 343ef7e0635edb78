#pragma once

#include "Views/Settings/SettingsView.hpp"

namespace quaymark {

// The program's own network switch: turning it on stores at once; turning it off asks first
// ("Turn Off Anyway" stores off, "Keep On" leaves it on).
namespace NetworkAccessSwitch {
SettingsBinding<bool> binding(SettingsView& view);
// The confirmation before the switch goes off; shown while the view's
// showsNetworkDisableConfirmation is set, which either button clears.
void confirmTurningOff(SettingsView& view);
} // namespace NetworkAccessSwitch

} // namespace quaymark
