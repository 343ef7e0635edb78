#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quaymark::platform {

// The system's audio output devices: which one is the default and whether it is running (some
// process plays through it). Reads may block briefly and are made off the main thread; listeners
// may be called on any thread and must hop to their own.
class AudioActivity {
public:
    using ListenerID = quint64;
    virtual ~AudioActivity() = default;

    // None: there is no default output device (or it could not be read).
    virtual std::optional<QString> defaultOutputDevice() = 0;
    // None: the state could not be read.
    virtual std::optional<bool> isRunningSomewhere(const QString& device) = 0;

    // Called after the default output device changed.
    virtual ListenerID addDefaultDeviceListener(std::function<void()> listener) = 0;
    // Called after the device's running state may have changed.
    virtual ListenerID addRunningListener(const QString& device, std::function<void()> listener) = 0;
    virtual void removeListener(ListenerID id) = 0;
};

} // namespace quaymark::platform
