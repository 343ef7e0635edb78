#pragma once

#include "Platform/System/LoginItems.hpp"

namespace quaymark::platform {

class SimulatedDesktop;

class SimulatedLoginItems final : public LoginItems {
public:
    explicit SimulatedLoginItems(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    LoginItemStatus status() const override;
    // Registering needs the user's approval when the fixture says so ("requiresApproval" stays).
    std::expected<void, LoginItemError> registerItem() override;
    std::expected<void, LoginItemError> unregisterItem() override;

private:
    SimulatedDesktop& m_desktop;
};

} // namespace quaymark::platform
