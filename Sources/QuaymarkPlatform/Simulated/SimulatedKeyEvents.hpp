#pragma once

#include "Platform/KeyEvents.hpp"

#include <QList>

namespace quaymark::platform {

class SimulatedDesktop;

// Keyboard events posted into the simulated desktop. They are recorded; command-W closes the
// focused window of the application that receives it, as applications do, and a menu command's
// key equivalent runs that command's press effect.
class SimulatedKeyEvents final : public KeyEvents {
    Q_OBJECT
public:
    explicit SimulatedKeyEvents(SimulatedDesktop& desktop);

    bool post(const KeyEvent& event, std::optional<qint32> targetPid = std::nullopt) override;

    struct Posted {
        KeyEvent event;
        std::optional<qint32> targetPid;
        bool operator==(const Posted&) const = default;
    };
    const QList<Posted>& posted() const { return m_posted; }
    void clear() { m_posted.clear(); }

Q_SIGNALS:
    void eventPosted(const quaymark::platform::KeyEvent& event);

private:
    SimulatedDesktop& m_desktop;
    QList<Posted> m_posted;
};

} // namespace quaymark::platform
