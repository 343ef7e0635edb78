#pragma once

#include <QObject>

namespace quaymark::platform {

// Why the user's session stops being in front of the user.
enum class SessionInterruption { systemWillSleep, screensDidSleep, sessionLocked, sessionResigned };

// The system going to sleep and the user's session being locked or switched away. Main thread.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionEvents() override = default;

Q_SIGNALS:
    void interrupted(quaymark::platform::SessionInterruption why);
};

} // namespace quaymark::platform
