#pragma once

#include "Platform/System/LoginItems.hpp"

namespace quaymark {

// Registers or unregisters the program as a login item of the user. Nothing is logged or stored
// here: the caller decides what to record and whether to show the error.
class LaunchAtLoginService {
public:
    static std::expected<void, platform::LoginItemError> setEnabled(platform::LoginItems& loginItems, bool enabled);
};

} // namespace quaymark
