#include "Freedesktop/Session/SyslogSystemLog.hpp"

#include <syslog.h>
#include <sys/stat.h>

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

SyslogSystemLog::SyslogSystemLog(const QString& subsystem, QByteArray socketPath)
    : m_identity(subsystem.toUtf8()), m_socketPath(std::move(socketPath))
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
    return (setlogmask(0) & LOG_MASK(priority(type))) != 0 && hasSocket();
}

bool SyslogSystemLog::hasSocket() const
{
    // Asked each time: a daemon started later is written to from then on.
    struct stat status {};
    return ::stat(m_socketPath.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

void SyslogSystemLog::write(SystemLogType type, const QString& category, const QString& message)
{
    if (!hasSocket())
        return;
    const QByteArray text = (QLatin1Char('[') + category + QLatin1String("] ") + message).toUtf8();
    syslog(priority(type), "%s", text.constData());
}

} // namespace quaymark::platform
