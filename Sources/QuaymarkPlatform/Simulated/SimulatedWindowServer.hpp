#pragma once

#include "Platform/WindowServer.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

namespace quaymark::platform {

class SimulatedDesktop;

// Window names are withheld unless screen recording is allowed, as on the real system.
class SimulatedWindowServer final : public WindowServer {
    Q_OBJECT
public:
    explicit SimulatedWindowServer(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    std::optional<QList<WindowServerWindow>> windowList(WindowListOptions options) const override;
    std::optional<WindowServerWindow> window(quint32 number) const override;
    QList<Space> spaces() const override;
    std::optional<quint64> currentSpace(quint32 displayId) const override;

    // A window server that answers nothing (for the failure paths of callers).
    void setAvailable(bool available) { m_available = available; }

private:
    WindowServerWindow record(const SimulatedWindow& window) const;

    SimulatedDesktop& m_desktop;
    bool m_available = true;
};

} // namespace quaymark::platform
