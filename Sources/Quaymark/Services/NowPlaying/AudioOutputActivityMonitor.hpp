#pragma once

#include "Platform/Media/AudioActivity.hpp"

#include <functional>
#include <memory>

namespace quaymark {

// Tells when the default audio output device starts or stops running for any process. Follows
// the default device as it changes; reports only real changes of the bound device's state, never
// at start. All work and `onChange` run on the monitor's own serial queue.
class AudioOutputActivityMonitor {
public:
    AudioOutputActivityMonitor(std::shared_ptr<platform::AudioActivity> audio, std::function<void(bool)> onChange);
    ~AudioOutputActivityMonitor();
    AudioOutputActivityMonitor(const AudioOutputActivityMonitor&) = delete;
    AudioOutputActivityMonitor& operator=(const AudioOutputActivityMonitor&) = delete;

    // Returns at once; a second call does nothing.
    void start();

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace quaymark
