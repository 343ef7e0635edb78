#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Permissions/ScreenRecordingSnapshot.hpp"
#include "Services/Permissions/PermissionGateSnapshotAwaiter.hpp"
#include "Services/Permissions/PermissionReadingExecutor.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark {

namespace platform {
class Permissions;
}

// Samples the screen-picture permission one sampling at a time; concurrent requests share one
// sampling and every sampling has a higher generation than the one before. Nothing is remembered
// between samplings: a fresh sampling compares this process's reading with a newly started
// process's, and a grant only the latter sees needs a restart. Readers run through the executor
// (the shared pool by default); results are handed out on the gate's thread.
class ScreenRecordingGate final : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<TCCPermissionStatus()>;
    struct Readers {
        Reader currentStatus; // this process's reading
        Reader fresh;         // a newly started process's reading; may be empty
    };
    struct Reading {
        TCCPermissionStatus own = TCCPermissionStatus::unknown;
        TCCPermissionStatus system = TCCPermissionStatus::unknown;
    };
    using Executor = PermissionReadingExecutor<Reading>;
    using Completion = std::function<void(ScreenRecordingSnapshot)>;

    static Executor workerExecutor();
    // This process's reading through the platform (cached for a second), `fresh` beside it.
    static Readers platformReaders(std::shared_ptr<platform::Permissions> permissions, Reader fresh = {});

    ScreenRecordingGate(Readers readers, const Clock& clock, Executor executor = workerExecutor(), QObject* parent = nullptr);
    ~ScreenRecordingGate() override;

    // One sampling, or the one already running. A fresh request joins a running fresh sampling and
    // otherwise waits for the running one and then samples again with the fresh reader. Without a
    // fresh reader, the fresh reading is this process's own.
    void refresh(bool usingFreshReader, Completion done);

    using SnapshotAwaiter = PermissionGateSnapshotAwaiter<ScreenRecordingGate, ScreenRecordingSnapshot>;
    // co_await gate.refreshAndSnapshot(): this process's reading only.
    SnapshotAwaiter refreshAndSnapshot();
    // co_await gate.refreshFromFreshProcess(): both readings (up to about 2 s with a child).
    SnapshotAwaiter refreshFromFreshProcess();

    bool isSampling() const { return m_inFlight.has_value(); }
    quint64 generation() const { return m_generation; }

    // The snapshot of one sampling's two readings.
    static ScreenRecordingSnapshot decide(Reading reading, quint64 generation, const QDateTime& sampledAt);

private:
    struct InFlight {
        bool usesFreshReader = false;
        std::vector<Completion> waiters;
        std::vector<Completion> freshWaiters; // sample again with the fresh reader afterwards
    };
    void finishSampling(quint64 generation, Reading reading);

    Readers m_readers;
    const Clock& m_clock;
    Executor m_executor;
    std::optional<InFlight> m_inFlight;
    quint64 m_generation = 0;
};

inline ScreenRecordingGate::SnapshotAwaiter ScreenRecordingGate::refreshAndSnapshot()
{
    return SnapshotAwaiter(*this, false);
}

inline ScreenRecordingGate::SnapshotAwaiter ScreenRecordingGate::refreshFromFreshProcess()
{
    return SnapshotAwaiter(*this, true);
}

} // namespace quaymark
