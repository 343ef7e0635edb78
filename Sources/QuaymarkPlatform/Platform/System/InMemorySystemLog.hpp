#pragma once

#include "Platform/System/SystemLog.hpp"

#include <QList>

#include <mutex>
#include <set>

namespace quaymark::platform {

// Keeps every line in memory, for tests and for runs that must not reach the system log.
class InMemorySystemLog final : public SystemLog {
public:
    struct Line {
        SystemLogType type = SystemLogType::Info;
        QString category;
        QString message;
        bool operator==(const Line&) const = default;
    };

    InMemorySystemLog();

    bool isEnabled(SystemLogType type) const override;
    void write(SystemLogType type, const QString& category, const QString& message) override;

    void setEnabled(SystemLogType type, bool enabled);
    QList<Line> lines() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::set<SystemLogType> m_enabled;
    QList<Line> m_lines;
};

} // namespace quaymark::platform
