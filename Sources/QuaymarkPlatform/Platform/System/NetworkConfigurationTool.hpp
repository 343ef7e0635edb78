#pragma once

#include "Foundation/Clock.hpp"

#include <QString>
#include <QStringList>

namespace quaymark::platform {

// The system's network-configuration tool ("scutil"), as its "--nc" commands use it: list the
// network connections, start or stop one by name. Callable from any thread; blocks the caller.
class NetworkConfigurationTool {
public:
    virtual ~NetworkConfigurationTool() = default;

    // The tool's standard output; empty when it cannot run, does not finish within the time-out
    // (it is then stopped) or prints something that is not UTF-8.
    virtual QString run(const QStringList& arguments, Duration timeout) = 0;
};

// Runs the real tool as a child process.
class ProcessNetworkConfigurationTool final : public NetworkConfigurationTool {
public:
    explicit ProcessNetworkConfigurationTool(QString program = QStringLiteral("/usr/sbin/scutil"))
        : m_program(std::move(program))
    {
    }
    QString run(const QStringList& arguments, Duration timeout) override;

private:
    QString m_program;
};

} // namespace quaymark::platform
