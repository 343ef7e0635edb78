#pragma once

#include "Platform/System/SystemLog.hpp"

#include <QByteArray>

namespace quaymark::platform {

// Writes to syslog(3) with the subsystem as identity; the category leads each message.
class SyslogSystemLog final : public SystemLog {
public:
    explicit SyslogSystemLog(const QString& subsystem);
    ~SyslogSystemLog() override;

    bool isEnabled(SystemLogType type) const override;
    void write(SystemLogType type, const QString& category, const QString& message) override;

private:
    QByteArray m_identity; // openlog keeps the pointer, so it lives as long as this object
};

} // namespace quaymark::platform
