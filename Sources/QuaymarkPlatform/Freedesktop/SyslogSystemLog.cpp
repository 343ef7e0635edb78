#include "Freedesktop/SyslogSystemLog.hpp"

#include <syslog.h>

namespace quaymark::platform {

namespace {

int priority(SystemLogType type)
{
    switch (type) {
    case SystemLogType::Info:
        return LOG_INFO;
    case SystemLogType::Debug:
        return LOG_DEBUG;
    case SystemLogType::Error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

} // namespace

SyslogSystemLog::SyslogSystemLog(const QString& subsystem)
    : m_identity(subsystem.toUtf8())
{
    openlog(m_identity.constData(), LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog()
{
    closelog();
}

bool SyslogSystemLog::isEnabled(SystemLogType type) const
{
    // setlogmask(0) reads the mask without changing it.
    return (setlogmask(0) & LOG_MASK(priority(type))) != 0;
}

void SyslogSystemLog::write(SystemLogType type, const QString& category, const QString& message)
{
    const QByteArray text = (QLatin1Char('[') + category + QLatin1String("] ") + message).toUtf8();
    syslog(priority(type), "%s", text.constData());
}

} // namespace quaymark::platform
