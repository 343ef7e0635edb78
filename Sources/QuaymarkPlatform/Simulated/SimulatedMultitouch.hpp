#pragma once

#include "Platform/Workspace/Multitouch.hpp"

#include <QHash>
#include <QSet>

#include <mutex>

namespace quaymark::platform {

// An in-memory trackpad framework: devices that deliver the frames a test or the program feeds
// them, on the feeding thread, while their callback is registered and they run.
class SimulatedMultitouch final : public Multitouch, public std::enable_shared_from_this<SimulatedMultitouch> {
public:
    // One attached trackpad by default.
    SimulatedMultitouch();
    ~SimulatedMultitouch() override;

    std::shared_ptr<MultitouchBridge> load() override;

    // Whether the framework can be loaded at all.
    void setAvailable(bool available);
    // The list the framework answers: none models a framework without a list; 0 is an empty slot.
    void setDeviceList(std::optional<QList<MultitouchDevice>> devices);

    // Hands the frame to every running device with a callback; answers how many got it.
    int feed(const MultitouchFrame& frame);
    // Hands the frame to one device; false when that device delivers nothing now.
    bool feed(MultitouchDevice device, const MultitouchFrame& frame);

    int loadCount() const;
    // Bridges handed out and not yet released.
    int openBridgeCount() const;
    QSet<MultitouchDevice> registeredDevices() const;
    QSet<MultitouchDevice> runningDevices() const;
    int startCount() const;
    int stopCount() const;

private:
    class Bridge;

    mutable std::mutex m_lock;
    bool m_available = true;
    std::optional<QList<MultitouchDevice>> m_devices;
    QHash<MultitouchDevice, std::shared_ptr<ContactFrameCallback>> m_callbacks;
    QSet<MultitouchDevice> m_running;
    int m_loads = 0;
    int m_openBridges = 0;
    int m_starts = 0;
    int m_stops = 0;
};

} // namespace quaymark::platform
