#include "Services/NowPlaying/AudioOutputActivityMonitor.hpp"

#include "Foundation/SerialQueue.hpp"

#include <atomic>
#include <mutex>
#include <optional>

namespace quaymark {

struct AudioOutputActivityMonitor::Core : std::enable_shared_from_this<Core> {
    std::shared_ptr<platform::AudioActivity> audio;
    std::function<void(bool)> onChange;
    std::mutex queueLock;
    std::unique_ptr<SerialQueue> queue;

    // Queue only.
    bool isStarted = false;
    std::optional<QString> device;
    std::optional<bool> lastRunning;
    platform::AudioActivity::ListenerID defaultListener = 0;
    platform::AudioActivity::ListenerID runningListener = 0;

    void post(std::function<void()> job)
    {
        std::lock_guard lock(queueLock);
        if (queue)
            queue->async(std::move(job));
    }

    // Listeners hold the monitor weakly and do nothing once it is gone.
    std::function<void()> hop(void (Core::*step)())
    {
        return [weak = weak_from_this(), step] {
            if (const auto self = weak.lock())
                self->post([weak, step] {
                    if (const auto again = weak.lock())
                        ((*again).*step)();
                });
        };
    }

    void start()
    {
        if (isStarted || !audio)
            return;
        isStarted = true;
        defaultListener = audio->addDefaultDeviceListener(hop(&Core::bindDefaultDevice));
        bindDefaultDevice();
    }

    void bindDefaultDevice()
    {
        if (device) {
            audio->removeListener(runningListener);
            runningListener = 0;
            device.reset();
            lastRunning.reset();
        }
        const std::optional<QString> found = audio->defaultOutputDevice();
        if (!found || found->isEmpty())
            return; // unbound until the default device changes again
        device = found;
        lastRunning = audio->isRunningSomewhere(*found);
        runningListener = audio->addRunningListener(*found, hop(&Core::runningChanged));
    }

    void runningChanged()
    {
        if (!device)
            return;
        const std::optional<bool> running = audio->isRunningSomewhere(*device);
        if (!running || running == lastRunning)
            return; // unreadable, or an event that changed nothing
        lastRunning = running;
        if (onChange)
            onChange(*running);
    }

    void stop()
    {
        if (audio) {
            if (defaultListener)
                audio->removeListener(defaultListener);
            if (runningListener)
                audio->removeListener(runningListener);
        }
    }
};

AudioOutputActivityMonitor::AudioOutputActivityMonitor(std::shared_ptr<platform::AudioActivity> audio,
                                                       std::function<void(bool)> onChange)
    : m_core(std::make_shared<Core>())
{
    m_core->audio = std::move(audio);
    m_core->onChange = std::move(onChange);
    m_core->queue = std::make_unique<SerialQueue>(QStringLiteral("Quaymark.AudioOutputActivity"));
}

AudioOutputActivityMonitor::~AudioOutputActivityMonitor()
{
    std::unique_ptr<SerialQueue> queue;
    {
        std::lock_guard lock(m_core->queueLock);
        queue = std::move(m_core->queue);
    }
    queue.reset();
    m_core->stop();
}

void AudioOutputActivityMonitor::start()
{
    m_core->post([core = m_core] { core->start(); });
}

} // namespace quaymark
