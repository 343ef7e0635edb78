#pragma once

#include "Platform/System/SessionEvents.hpp"

namespace quaymark::platform {

// The simulated system's sleep and lock, sent when a test (or the demo) says so.
class SimulatedSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;

    void send(SessionInterruption why) { Q_EMIT interrupted(why); }
};

} // namespace quaymark::platform
