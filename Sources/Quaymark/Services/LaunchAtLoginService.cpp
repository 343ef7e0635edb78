#include "Services/LaunchAtLoginService.hpp"

namespace quaymark {

std::expected<void, platform::LoginItemError> LaunchAtLoginService::setEnabled(platform::LoginItems& loginItems, bool enabled)
{
    return enabled ? loginItems.registerItem() : loginItems.unregisterItem();
}

} // namespace quaymark
