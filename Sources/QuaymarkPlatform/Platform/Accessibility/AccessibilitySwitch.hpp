#pragma once

#include <QObject>

#include <optional>

namespace quaymark::platform {

// The desktop's own switch that makes applications expose their accessibility trees (where the
// desktop has one instead of a per-program grant). Main thread.
class AccessibilitySwitch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AccessibilitySwitch() override = default;

    // None until the desktop answered, and where it has no such switch.
    virtual std::optional<bool> isOn() const = 0;
    // Asks the desktop to turn it on, asynchronously; changed() follows the desktop's answer.
    virtual void turnOn() = 0;

Q_SIGNALS:
    void changed();
};

} // namespace quaymark::platform
