#pragma once

#include "Platform/System/NetworkConfigurationTool.hpp"

#include <QList>
#include <QMutex>

namespace quaymark::platform {

struct SimulatedNetworkService;

// The network-configuration tool of the simulated desktop: "--nc list" prints its VPN services the
// way the real tool does, "--nc start NAME" and "--nc stop NAME" connect and disconnect one.
// Any thread; the services are guarded by a lock.
class SimulatedNetworkConfigurationTool final : public NetworkConfigurationTool {
public:
    QString run(const QStringList& arguments, Duration timeout) override;

    void setServices(const QList<SimulatedNetworkService>& services);
    QList<SimulatedNetworkService> services() const;
    // Makes every call hang past its time-out, as a stuck tool would, and answer nothing.
    void setUnresponsive(bool unresponsive);
    int runCount() const;

private:
    mutable QMutex m_lock;
    QList<SimulatedNetworkService> m_services;
    bool m_unresponsive = false;
    int m_runCount = 0;
};

} // namespace quaymark::platform
