#include "Services/Permissions/ScreenRecordingStatusCache.hpp"

namespace quaymark {

ScreenRecordingStatusCache::ScreenRecordingStatusCache(const Clock& clock, Duration lifetime)
    : m_clock(clock), m_lifetime(lifetime)
{
}

TCCPermissionStatus ScreenRecordingStatusCache::status(const void* source, const std::function<TCCPermissionStatus()>& read)
{
    quint64 epoch = 0;
    {
        const Duration now = m_clock.monotonic();
        const std::lock_guard guard(m_lock);
        if (m_status && m_source == source && now - m_sampledAt < m_lifetime)
            return *m_status;
        epoch = m_epoch;
    }
    const TCCPermissionStatus status = read ? read() : TCCPermissionStatus::unknown;
    const Duration readAt = m_clock.monotonic();
    const std::lock_guard guard(m_lock);
    // A change announced while reading may have come after the reading: not kept.
    if (m_epoch != epoch)
        return status;
    m_status = status;
    m_source = source;
    m_sampledAt = readAt;
    return status;
}

void ScreenRecordingStatusCache::invalidate()
{
    const std::lock_guard guard(m_lock);
    m_status.reset();
    m_source = nullptr;
    ++m_epoch;
}

} // namespace quaymark
