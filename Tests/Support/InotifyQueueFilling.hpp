#pragma once

#include "Files/InotifyFileEvents.hpp"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quaymark::test_inotify {

// The kernel's queue length of one inotify descriptor; 16384 when it cannot be read.
inline int maximumQueuedEvents()
{
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    bool isNumber = false;
    const int value = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&isNumber) : 0;
    return isNumber && value > 0 ? value : 16384;
}

// Holds the backend's reading thread at its next wake-up until released, so events pile up in
// the kernel's queue. The gate's state is shared with the thread, which may still be on its way
// into the gate when the hold goes.
class InotifyReadHold {
public:
    explicit InotifyReadHold(platform::InotifyFileEvents& events) : m_events(events)
    {
        m_events.setReadGate([state = m_state] {
            std::unique_lock lock(state->lock);
            state->isHolding = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&state] { return state->isReleased; });
        });
    }
    ~InotifyReadHold() { release(); }
    // True once the reading thread waits here (within a generous deadline).
    bool waitUntilHolding(std::chrono::milliseconds within = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_state->lock);
        return m_state->changed.wait_for(lock, within, [this] { return m_state->isHolding; });
    }
    void release()
    {
        m_events.setReadGate({});
        {
            const std::lock_guard lock(m_state->lock);
            m_state->isReleased = true;
        }
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool isHolding = false;
        bool isReleased = false;
    };
    platform::InotifyFileEvents& m_events;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Creates `count` empty files named "<prefix><n>" in `folder`; false when one cannot be made.
inline bool createEmptyFiles(const QString& folder, const QString& prefix, int count)
{
    for (int n = 0; n < count; ++n) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + prefix + QString::number(n));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Makes files in a watched folder until the reading thread waits in the hold: it may take one
// wake-up's event in a read it began before the hold (an earlier event woke it). False when a
// file cannot be made or the thread never came (30 s).
inline bool wakeIntoHold(InotifyReadHold& hold, const QString& watchedFolder)
{
    for (int n = 0; n < 300; ++n) {
        if (!createEmptyFiles(watchedFolder, QStringLiteral("wake-%1-").arg(n), 1))
            return false;
        if (hold.waitUntilHolding(std::chrono::milliseconds(100)))
            return true;
    }
    return false;
}

// Fills the kernel's queue of a watched folder past its length while reading is held, then
// lets reading go on: the queue has overflowed. False when a step failed.
inline bool overflowQueue(platform::InotifyFileEvents& events, const QString& watchedFolder)
{
    InotifyReadHold hold(events);
    if (!wakeIntoHold(hold, watchedFolder))
        return false;
    const bool made = createEmptyFiles(watchedFolder, QStringLiteral("fill-"), maximumQueuedEvents() + 100);
    hold.release();
    return made;
}

} // namespace quaymark::test_inotify
