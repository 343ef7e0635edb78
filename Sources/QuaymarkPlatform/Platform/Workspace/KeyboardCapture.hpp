#pragma once

#include <expected>
#include <functional>
#include <memory>

namespace quaymark::platform {

// While held, every key press and release, modifier change and media key goes to this program and
// is dropped, reaching no application. Ends when the hold is destroyed.
class KeyboardCaptureHold {
public:
    virtual ~KeyboardCaptureHold() = default;
};

enum class KeyboardCaptureFailure {
    // The system does not let this program take the keyboard (no permission, another grab).
    notGranted,
    // The capture could not be attached to the program's event loop.
    noMonitor,
};

// Taking the whole keyboard. Main thread.
class KeyboardCapture {
public:
    virtual ~KeyboardCapture() = default;

    // `lost` runs on the main thread, at most once, when the system ends the capture by itself.
    virtual std::expected<std::unique_ptr<KeyboardCaptureHold>, KeyboardCaptureFailure> capture(std::function<void()> lost) = 0;
};

} // namespace quaymark::platform
