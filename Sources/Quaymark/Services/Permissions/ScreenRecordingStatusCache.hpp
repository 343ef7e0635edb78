#pragma once

#include "Foundation/Clock.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QtGlobal>

#include <functional>
#include <mutex>
#include <optional>

namespace quaymark {

// Keeps one reading of the screen-picture permission for a short time, so that capture and
// inventory code asking many times a second reach the platform about once a second. Safe from any
// thread; the reading itself runs outside the lock, so two threads finding it stale may both read
// (the later store wins). A reading is kept only for the source it came from.
class ScreenRecordingStatusCache {
public:
    explicit ScreenRecordingStatusCache(const Clock& clock, Duration lifetime = seconds(1.0));

    // The kept reading of `source` while younger than the lifetime, else `read()`, kept.
    TCCPermissionStatus status(const void* source, const std::function<TCCPermissionStatus()>& read);
    // Forgets the kept reading (its source announced a change or went away).
    void invalidate();

    Duration lifetime() const { return m_lifetime; }

private:
    const Clock& m_clock;
    const Duration m_lifetime;
    std::mutex m_lock;
    std::optional<TCCPermissionStatus> m_status;
    const void* m_source = nullptr;
    Duration m_sampledAt{0};
    quint64 m_epoch = 0; // counts invalidations
};

} // namespace quaymark
