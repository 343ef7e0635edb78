#pragma once

#include "Platform/Workspace/Displays.hpp"

namespace quaymark::platform {

class SimulatedDesktop;

class SimulatedDisplays final : public Displays {
    Q_OBJECT
public:
    explicit SimulatedDisplays(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    QList<Display> displays() const override;
    std::optional<Display> primaryDisplay() const override;
    QPointF pointerLocation() const override;
    unsigned pressedMouseButtons() const override;
    std::optional<WindowEvent> lastWindowEvent() const override;
    std::optional<quint32> keyWindowDisplay() const override;

private:
    SimulatedDesktop& m_desktop;
};

} // namespace quaymark::platform
