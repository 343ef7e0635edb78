#pragma once

#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"

namespace quaymark {

namespace platform {
struct Platform;
}

namespace AutoQuitSettingsWiring {

// The add sheet over the desktop in use: its running applications and icons, the bundles it
// reads names from, and its applications folders (the demo desktop's own beside the
// freedesktop ones).
AutoQuitAddSheetServices addSheetServices(const platform::Platform& platform, const QString& homeDirectory);

} // namespace AutoQuitSettingsWiring

} // namespace quaymark
