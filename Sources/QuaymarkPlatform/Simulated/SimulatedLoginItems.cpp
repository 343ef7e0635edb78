#include "Simulated/SimulatedLoginItems.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

LoginItemStatus SimulatedLoginItems::status() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().loginItem;
}

std::expected<void, LoginItemError> SimulatedLoginItems::registerItem()
{
    const auto guard = m_desktop.lock();
    switch (m_desktop.state().loginItem) {
    case LoginItemStatus::NotFound:
        return std::unexpected(LoginItemError{QStringLiteral("The login item could not be found.")});
    case LoginItemStatus::RequiresApproval:
        return std::unexpected(LoginItemError{QStringLiteral("The login item needs approval in System Settings.")});
    case LoginItemStatus::Enabled:
    case LoginItemStatus::NotRegistered:
        m_desktop.setLoginItemStatus(LoginItemStatus::Enabled);
        return {};
    }
    return {};
}

std::expected<void, LoginItemError> SimulatedLoginItems::unregisterItem()
{
    const auto guard = m_desktop.lock();
    if (m_desktop.state().loginItem == LoginItemStatus::NotFound)
        return std::unexpected(LoginItemError{QStringLiteral("The login item could not be found.")});
    m_desktop.setLoginItemStatus(LoginItemStatus::NotRegistered);
    return {};
}

} // namespace quaymark::platform
