#include "Simulated/SimulatedNetworkConfigurationTool.hpp"

#include "Simulated/SimulatedDesktopState.hpp"

#include <QMutexLocker>
#include <QThread>

namespace quaymark::platform {

QString SimulatedNetworkConfigurationTool::run(const QStringList& arguments, Duration timeout)
{
    bool unresponsive = false;
    {
        QMutexLocker locker(&m_lock);
        ++m_runCount;
        unresponsive = m_unresponsive;
    }
    if (unresponsive) {
        // A stuck tool: the caller's time-out passes, the tool is stopped, nothing was printed.
        QThread::msleep(static_cast<unsigned long>(timeout.count()));
        return {};
    }

    QMutexLocker locker(&m_lock);
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--nc") && arguments[1] == QLatin1String("list")) {
        QString out = QStringLiteral("Available network connection services in the current set (*=enabled):\n");
        for (const auto& service : m_services) {
            out += QStringLiteral("* (%1)   %2 VPN (%3) %4 [VPN:%3]\n")
                       .arg(service.isConnected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"),
                            service.serviceID, service.bundleIdentifier,
                            QStringLiteral("\"%1\"").arg(service.name).leftJustified(30));
        }
        return out;
    }
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--nc")
        && (arguments[1] == QLatin1String("start") || arguments[1] == QLatin1String("stop"))) {
        for (auto& service : m_services) {
            if (service.name == arguments[2])
                service.isConnected = arguments[1] == QLatin1String("start");
        }
        return {};
    }
    return {};
}

void SimulatedNetworkConfigurationTool::setServices(const QList<SimulatedNetworkService>& services)
{
    QMutexLocker locker(&m_lock);
    m_services = services;
}

QList<SimulatedNetworkService> SimulatedNetworkConfigurationTool::services() const
{
    QMutexLocker locker(&m_lock);
    return m_services;
}

void SimulatedNetworkConfigurationTool::setUnresponsive(bool unresponsive)
{
    QMutexLocker locker(&m_lock);
    m_unresponsive = unresponsive;
}

int SimulatedNetworkConfigurationTool::runCount() const
{
    QMutexLocker locker(&m_lock);
    return m_runCount;
}

} // namespace quaymark::platform
