#pragma once

#include "Simulated/SimulatedRecordLimit.hpp"
#include "Platform/Workspace/KeyEvents.hpp"

#include <QList>

namespace quaymark::platform {

class SimulatedDesktop;

// Keyboard events posted into the simulated desktop. They are recorded; a browser handles its own
// keys (SimulatedBrowserBehavior); elsewhere command-W closes the focused window of the
// application that receives it, as applications do, and a menu command's key equivalent runs
// that command's press effect. Events without a target process reach the
// frontmost application.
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
    // The newest posted events (at most simulatedRecordLimit).
    const QList<Posted>& posted() const { return m_posted.items(); }
    void clear() { m_posted.clear(); }
    // No event can be made: every post fails and nothing reaches an application.
    void setFailsToPost(bool fails) { m_failsToPost = fails; }

Q_SIGNALS:
    void eventPosted(const quaymark::platform::KeyEvent& event);

private:
    SimulatedDesktop& m_desktop;
    RecentRecords<Posted> m_posted{simulatedRecordLimit};
    bool m_failsToPost = false;
};

} // namespace quaymark::platform
