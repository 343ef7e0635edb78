#pragma once

#include "Files/OwnedDescriptor.hpp"
#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QList>

#include <optional>
#include <sys/types.h>

namespace quaymark {

// The entry names of an open folder other than "." and ".."; none when it cannot be listed.
std::optional<QList<QByteArray>> trashFolderEntries(int folder);

// Deletes entries of open folders with everything below them, through descriptors: a link is
// removed, never its target, and a folder of another file system (a mount point) stops it.
// Blocking: callers run it off the main thread.
class TrashTreeRemoval {
public:
    TrashTreeRemoval(const Clock& clock, Duration deadline, dev_t device) : m_clock(clock), m_deadline(deadline), m_device(device) {}

    bool expired() const { return m_clock.monotonic() >= m_deadline; }
    // From now on every entry removed moves the deadline this far past its removal: the deadline
    // then passes only when removing stopped for that long.
    void renewOnProgress(Duration timeout) { m_renewal = timeout; }
    Duration deadline() const { return m_deadline; }
    // Deletes the entry `name` of the open folder, everything below it first; a missing entry is
    // no failure.
    bool remove(int parent, const QByteArray& name);
    // The errno of the first failure; 0 when none was read (ETIMEDOUT once the deadline passed,
    // EXDEV for a mount point).
    int firstError() const { return m_firstError; }

private:
    bool fail(int error);
    bool removed();

    const Clock& m_clock;
    Duration m_deadline;
    std::optional<Duration> m_renewal;
    dev_t m_device;
    int m_firstError = 0;
};

} // namespace quaymark
