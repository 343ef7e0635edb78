#include "Simulated/Workspace/SimulatedShowDesktop.hpp"

namespace quaymark::platform {

bool SimulatedShowDesktop::isShowingDesktop() const
{
    const std::lock_guard guard(m_lock);
    return m_showing;
}

std::expected<void, QString> SimulatedShowDesktop::setShowingDesktop(bool showing)
{
    const std::lock_guard guard(m_lock);
    ++m_requests;
    if (m_refuses)
        return std::unexpected(QStringLiteral("the desktop has no show-desktop mode"));
    m_showing = showing;
    return {};
}

void SimulatedShowDesktop::setRefuses(bool refuses)
{
    const std::lock_guard guard(m_lock);
    m_refuses = refuses;
}

int SimulatedShowDesktop::requestCount() const
{
    const std::lock_guard guard(m_lock);
    return m_requests;
}

} // namespace quaymark::platform
