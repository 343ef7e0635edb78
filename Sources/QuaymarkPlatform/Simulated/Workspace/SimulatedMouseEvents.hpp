#pragma once

#include "Simulated/SimulatedRecordLimit.hpp"
#include "Platform/Workspace/MouseEvents.hpp"

#include <QList>


namespace quaymark::platform {

class SimulatedDesktop;

// Mouse events posted into the simulated desktop: they move the pointer and reach the browser
// under it (SimulatedTabStripActions). The newest posted events and pointer warps are recorded
// (at most simulatedRecordLimit of each).
class SimulatedMouseEvents final : public MouseEvents {
    Q_OBJECT
public:
    explicit SimulatedMouseEvents(SimulatedDesktop& desktop);

    bool hasEventSource() const override;
    std::optional<MouseEvent> makeEvent(MouseEventType type, const QPointF& location) const override;
    bool post(const MouseEvent& event) override;
    std::optional<QPointF> pointerLocation() const override;
    void warpPointer(const QPointF& location) override;

    // For tests: what the system refuses.
    void setEventSourceAvailable(bool available);
    void setUncreatableTypes(QList<MouseEventType> types);
    void setPointerReadable(bool readable);

    const QList<MouseEvent>& posted() const { return m_posted.items(); }
    const QList<QPointF>& warps() const { return m_warps.items(); }
    void clear();

Q_SIGNALS:
    void eventPosted(const quaymark::platform::MouseEvent& event);

private:
    void placePointer(const QPointF& location);

    SimulatedDesktop& m_desktop;
    bool m_sourceAvailable = true;
    bool m_pointerReadable = true;
    QList<MouseEventType> m_uncreatable;
    RecentRecords<MouseEvent> m_posted{simulatedRecordLimit};
    RecentRecords<QPointF> m_warps{simulatedRecordLimit};
};

} // namespace quaymark::platform
