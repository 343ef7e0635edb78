#pragma once

#include <QString>

namespace quaymark::platform {

enum class SystemLogType { Info, Debug, Error };

// The system's own log (the unified log on macOS, syslog here). Every backend is safe to call
// from any thread.
class SystemLog {
public:
    virtual ~SystemLog() = default;

    // Whether a line of this type would be kept; callers skip building work for dropped lines.
    virtual bool isEnabled(SystemLogType type) const = 0;
    virtual void write(SystemLogType type, const QString& category, const QString& message) = 0;
};

} // namespace quaymark::platform
