#include "Simulated/SimulatedMultitouch.hpp"

namespace quaymark::platform {

class SimulatedMultitouch::Bridge final : public MultitouchBridge {
public:
    explicit Bridge(std::shared_ptr<SimulatedMultitouch> owner) : m_owner(std::move(owner)) {}
    ~Bridge() override
    {
        const std::lock_guard guard(m_owner->m_lock);
        --m_owner->m_openBridges;
    }

    std::optional<QList<MultitouchDevice>> createList() override
    {
        const std::lock_guard guard(m_owner->m_lock);
        return m_owner->m_devices;
    }
    void registerCallback(MultitouchDevice device, ContactFrameCallback callback) override
    {
        const std::lock_guard guard(m_owner->m_lock);
        if (attached(device))
            m_owner->m_callbacks.insert(device, std::make_shared<ContactFrameCallback>(std::move(callback)));
    }
    void unregisterCallback(MultitouchDevice device) override
    {
        const std::lock_guard guard(m_owner->m_lock);
        m_owner->m_callbacks.remove(device);
    }
    void startDevice(MultitouchDevice device) override
    {
        const std::lock_guard guard(m_owner->m_lock);
        if (!attached(device))
            return;
        m_owner->m_running.insert(device);
        ++m_owner->m_starts;
    }
    void stopDevice(MultitouchDevice device) override
    {
        const std::lock_guard guard(m_owner->m_lock);
        if (m_owner->m_running.remove(device))
            ++m_owner->m_stops;
    }

private:
    bool attached(MultitouchDevice device) const
    {
        return device != 0 && m_owner->m_devices && m_owner->m_devices->contains(device);
    }

    std::shared_ptr<SimulatedMultitouch> m_owner;
};

SimulatedMultitouch::SimulatedMultitouch() : m_devices(QList<MultitouchDevice>{1}) {}

SimulatedMultitouch::~SimulatedMultitouch() = default;

std::shared_ptr<MultitouchBridge> SimulatedMultitouch::load()
{
    const std::lock_guard guard(m_lock);
    if (!m_available)
        return nullptr;
    ++m_loads;
    ++m_openBridges;
    return std::make_shared<Bridge>(shared_from_this());
}

void SimulatedMultitouch::setAvailable(bool available)
{
    const std::lock_guard guard(m_lock);
    m_available = available;
}

void SimulatedMultitouch::setDeviceList(std::optional<QList<MultitouchDevice>> devices)
{
    const std::lock_guard guard(m_lock);
    m_devices = std::move(devices);
}

int SimulatedMultitouch::feed(const MultitouchFrame& frame)
{
    QList<std::shared_ptr<ContactFrameCallback>> receivers;
    {
        const std::lock_guard guard(m_lock);
        for (auto it = m_callbacks.cbegin(); it != m_callbacks.cend(); ++it)
            if (m_running.contains(it.key()))
                receivers << it.value();
    }
    // Outside the lock: a receiver may stop the listener.
    for (const auto& receiver : receivers)
        (*receiver)(frame);
    return int(receivers.size());
}

bool SimulatedMultitouch::feed(MultitouchDevice device, const MultitouchFrame& frame)
{
    std::shared_ptr<ContactFrameCallback> receiver;
    {
        const std::lock_guard guard(m_lock);
        if (m_running.contains(device))
            receiver = m_callbacks.value(device);
    }
    if (!receiver)
        return false;
    (*receiver)(frame);
    return true;
}

int SimulatedMultitouch::loadCount() const
{
    const std::lock_guard guard(m_lock);
    return m_loads;
}

int SimulatedMultitouch::openBridgeCount() const
{
    const std::lock_guard guard(m_lock);
    return m_openBridges;
}

QSet<MultitouchDevice> SimulatedMultitouch::registeredDevices() const
{
    const std::lock_guard guard(m_lock);
    return QSet<MultitouchDevice>(m_callbacks.keyBegin(), m_callbacks.keyEnd());
}

QSet<MultitouchDevice> SimulatedMultitouch::runningDevices() const
{
    const std::lock_guard guard(m_lock);
    return m_running;
}

int SimulatedMultitouch::startCount() const
{
    const std::lock_guard guard(m_lock);
    return m_starts;
}

int SimulatedMultitouch::stopCount() const
{
    const std::lock_guard guard(m_lock);
    return m_stops;
}

} // namespace quaymark::platform
