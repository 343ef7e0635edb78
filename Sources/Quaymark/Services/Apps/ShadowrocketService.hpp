#pragma once

#include "Foundation/Clock.hpp"

#include <QString>
#include <QStringList>

#include <memory>

namespace quaymark {

namespace platform {
class NetworkConfigurationTool;
}

// Reads and switches the system VPN configuration that the Shadowrocket client installs, through the
// network-configuration tool. No state of its own; each call blocks its thread for up to the time-out,
// so callers run it off the main thread.
class ShadowrocketService {
public:
    static constexpr Duration toolTimeout = seconds(1.5);

    explicit ShadowrocketService(std::shared_ptr<platform::NetworkConfigurationTool> tool);

    static QString vpnServiceName() { return QStringLiteral("Shadowrocket"); }
    static QString clientBundleIdentifier() { return QStringLiteral("com.liguangming.Shadowrocket"); }

    bool isConnected() const;
    void toggle(bool isConnected) const;

    // Whether a connection list, as the tool prints it, shows the client's configuration connected.
    static bool listShowsConnected(const QString& connectionList);
    static QStringList toggleArguments(bool isConnected);

private:
    std::shared_ptr<platform::NetworkConfigurationTool> m_tool;
};

} // namespace quaymark
