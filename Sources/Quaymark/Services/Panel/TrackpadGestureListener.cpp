// The listener half of TrackpadLaunchpadGestureService: loading the trackpad framework, listening
// to its devices while a gesture option is on, and following the configuration.
#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QPointer>

namespace quaymark {

using platform::MultitouchDevice;

TrackpadLaunchpadGestureService::~TrackpadLaunchpadGestureService()
{
    if (shared() == this)
        installShared(nullptr);
    std::shared_ptr<platform::MultitouchBridge> bridge;
    QList<MultitouchDevice> devices;
    {
        const std::lock_guard guard(m_lock);
        if (!m_isListening)
            return;
        m_isListening = false;
        bridge = m_bridge;
        devices = std::exchange(m_startedDevices, {});
    }
    if (!bridge)
        return;
    for (MultitouchDevice device : devices)
        bridge->unregisterCallback(device);
    for (MultitouchDevice device : devices)
        bridge->stopDevice(device);
}

QList<MultitouchDevice> TrackpadLaunchpadGestureService::devices(const QList<MultitouchDevice>& list)
{
    QList<MultitouchDevice> devices;
    for (MultitouchDevice device : list)
        if (device != 0)
            devices << device;
    return devices;
}

void TrackpadLaunchpadGestureService::applyGestureSettings()
{
    bool opensDrawer = false;
    bool topCenter = false;
    if (m_environment.configuration) {
        std::tie(opensDrawer, topCenter) = m_environment.configuration->withConfiguration([](const QuaymarkConfiguration& c) {
            return std::pair{c.launchpadGestureOpensApplicationDrawer, c.trackpadTopCenterOpensMainPanel};
        });
    }
    {
        const std::lock_guard guard(m_lock);
        m_isTopCenterTapEnabled = topCenter;
    }
    if (opensDrawer || topCenter)
        startListeningIfNeeded();
    else
        stopListening();
}

void TrackpadLaunchpadGestureService::installDefaultsObserverIfNeeded()
{
    if (m_defaultsObserver)
        return;
    QPointer<TrackpadLaunchpadGestureService> self(this);
    m_defaultsObserver = m_notifications.observe(QuaymarkConfigurationStore::didChangeNotification, this,
                                                 [self](const Notification&) {
                                                     if (self)
                                                         self->applyGestureSettings();
                                                 });
}

void TrackpadLaunchpadGestureService::startListeningIfNeeded()
{
    std::shared_ptr<platform::MultitouchBridge> bridge;
    {
        const std::lock_guard guard(m_lock);
        if (m_isListening)
            return;
        bridge = m_bridge;
    }
    // Loaded here, the bridge is kept only when the start succeeds.
    if (!bridge && m_environment.multitouch)
        bridge = m_environment.multitouch->load();
    if (!bridge) {
        QuaymarkDiagnostics::error(QStringLiteral("trackpad_listener_unavailable reason=framework_load_failed"));
        return;
    }
    const std::optional<QList<MultitouchDevice>> list = bridge->createList();
    if (!list || list->isEmpty()) {
        QuaymarkDiagnostics::error(QStringLiteral("trackpad_listener_unavailable reason=no_devices"));
        return;
    }
    const QList<MultitouchDevice> started = devices(*list);
    if (started.isEmpty()) {
        QuaymarkDiagnostics::error(QStringLiteral("trackpad_listener_unavailable reason=empty_device_list"));
        return;
    }
    bool topCenter = false;
    {
        const std::lock_guard guard(m_lock);
        m_bridge = bridge;
        m_deviceList = *list;
        m_startedDevices = started;
        m_isListening = true;
        m_activeGesture.reset();
        m_activeTopCenterTap.reset();
        topCenter = m_isTopCenterTapEnabled;
    }
    for (MultitouchDevice device : started) {
        bridge->registerCallback(device, [this](const platform::MultitouchFrame& frame) { handleContactFrame(frame); });
        bridge->startDevice(device);
    }
    QuaymarkDiagnostics::info(QStringLiteral("trackpad_listener_started devices=%1 top_center=%2")
                                  .arg(started.size())
                                  .arg(topCenter ? QStringLiteral("true") : QStringLiteral("false")));
}

void TrackpadLaunchpadGestureService::stopListening()
{
    std::shared_ptr<platform::MultitouchBridge> bridge;
    QList<MultitouchDevice> started;
    bool hadList = false;
    {
        const std::lock_guard guard(m_lock);
        if (!m_isListening)
            return;
        bridge = m_bridge;
        hadList = !m_deviceList.isEmpty();
        started = std::exchange(m_startedDevices, {});
        m_isListening = false;
        m_deviceList.clear();
        m_activeGesture.reset();
        m_activeTopCenterTap.reset();
        cancelSyntheticTopCenterReleaseLocked();
        m_isTopCenterTapEnabled = false;
    }
    if (!bridge)
        return;
    for (MultitouchDevice device : started)
        bridge->unregisterCallback(device);
    if (!hadList)
        return;
    // The devices stop a little after their callbacks went, off the frame path.
    auto batch = std::make_shared<StopBatch>(StopBatch{bridge, started});
    if (!m_environment.scheduler) {
        for (MultitouchDevice device : batch->devices)
            batch->bridge->stopDevice(device);
        return;
    }
    m_environment.scheduler->after(deviceStopDelay, nullptr, [batch] {
        for (MultitouchDevice device : batch->devices)
            batch->bridge->stopDevice(device);
    });
}

} // namespace quaymark
