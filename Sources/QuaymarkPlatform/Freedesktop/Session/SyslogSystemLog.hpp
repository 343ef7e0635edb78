#pragma once

#include "Platform/System/SystemLog.hpp"

#include <QByteArray>

namespace quaymark::platform {

// Writes to syslog(3) with the subsystem as identity; the category leads each message. Without the
// log's socket (no log daemon listens) nothing is enabled: a message would only cost a failed
// connection each time.
class SyslogSystemLog final : public SystemLog {
public:
    static constexpr const char* defaultSocketPath = "/dev/log";

    explicit SyslogSystemLog(const QString& subsystem, QByteArray socketPath = defaultSocketPath);
    ~SyslogSystemLog() override;

    bool isEnabled(SystemLogType type) const override;
    void write(SystemLogType type, const QString& category, const QString& message) override;

private:
    bool hasSocket() const;

    QByteArray m_identity; // openlog keeps the pointer, so it lives as long as this object
    QByteArray m_socketPath;
};

} // namespace quaymark::platform
