#include "Platform/System/InMemorySystemLog.hpp"

namespace quaymark::platform {

InMemorySystemLog::InMemorySystemLog()
    : m_enabled{SystemLogType::Info, SystemLogType::Debug, SystemLogType::Error}
{
}

bool InMemorySystemLog::isEnabled(SystemLogType type) const
{
    std::lock_guard lock(m_mutex);
    return m_enabled.contains(type);
}

void InMemorySystemLog::write(SystemLogType type, const QString& category, const QString& message)
{
    std::lock_guard lock(m_mutex);
    if (m_enabled.contains(type))
        m_lines.append({type, category, message});
}

void InMemorySystemLog::setEnabled(SystemLogType type, bool enabled)
{
    std::lock_guard lock(m_mutex);
    if (enabled)
        m_enabled.insert(type);
    else
        m_enabled.erase(type);
}

QList<InMemorySystemLog::Line> InMemorySystemLog::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

void InMemorySystemLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace quaymark::platform
