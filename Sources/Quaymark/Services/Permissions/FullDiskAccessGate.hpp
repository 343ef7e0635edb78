#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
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

// What a Full Disk Access gate remembers of earlier samplings in this process.
struct FullDiskAccessGateMemory {
    std::optional<TCCPermissionStatus> startupStatus; // the first finished sampling's reading
    bool wasEffective = false;                        // some sampling found access in force
    bool wasInvalidated = false;                      // in force once, not allowed later
    bool hasGrantPendingRestart = false;              // granted, usable only after a restart
    bool operator==(const FullDiskAccessGateMemory&) const = default;
};

// Samples Full Disk Access one sampling at a time and tells a grant this process can use from one
// that waits for a restart. Concurrent requests share one sampling; every sampling has a higher
// generation than the one before. The readers run through the executor (a worker thread by
// default); results are handed out on the gate's thread.
class FullDiskAccessGate final : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<TCCPermissionStatus()>;
    struct Readers {
        Reader status;         // the grant as this process reads it
        Reader fresh;          // the grant as a newly started process reads it; may be empty
        Reader currentProcess; // allowed when this process can really open protected data
        // True while `status` and `currentProcess` answer from memory: a sampling without the
        // fresh reader then runs at once on the gate's thread instead of through the executor.
        std::function<bool()> answersInPlace;
    };
    struct Reading {
        TCCPermissionStatus status = TCCPermissionStatus::unknown;
        bool currentProcessCanRead = false;
    };
    // Runs `read` somewhere and hands its result to `deliver` on the gate's thread.
    using Executor = PermissionReadingExecutor<Reading>;
    using Completion = std::function<void(FullDiskAccessSnapshot)>;

    // Reads on the global thread pool and delivers through the gate's event loop.
    static Executor workerExecutor();
    // The readers over the platform's permissions, with `fresh` as the fresh reader (may be empty).
    static Readers platformReaders(std::shared_ptr<platform::Permissions> permissions, Reader fresh = {});

    using Memory = FullDiskAccessGateMemory;
    // `memory`: what earlier samplings left (a gate continuing another's samplings); none by default.
    FullDiskAccessGate(Readers readers, const Clock& clock, Executor executor = workerExecutor(), Memory memory = {},
                       QObject* parent = nullptr);
    ~FullDiskAccessGate() override;

    // One sampling, or the one already running. A fresh request joins a running fresh sampling and
    // otherwise waits for the running one and then samples again with the fresh reader. Without a
    // fresh reader a fresh request reads in-process and counts as an in-process reading.
    void refresh(bool usingFreshReader, Completion done);

    using SnapshotAwaiter = PermissionGateSnapshotAwaiter<FullDiskAccessGate, FullDiskAccessSnapshot>;
    // co_await gate.refreshAndSnapshot(): the snapshot of the sampling this request joined.
    SnapshotAwaiter refreshAndSnapshot(bool usingFreshReader = false);

    bool isSampling() const { return m_inFlight.has_value(); }
    quint64 generation() const { return m_generation; }

    Memory memory() const { return {m_startupStatus, m_wasEffective, m_wasInvalidated, m_hasGrantPendingRestart}; }

    // Updates the memory of earlier samplings with one reading and decides its snapshot.
    FullDiskAccessSnapshot finishQuery(TCCPermissionStatus status, bool currentProcessCanRead, quint64 generation,
                                       bool usedFreshReader);

private:
    struct InFlight {
        bool usesFreshReader = false;
        std::vector<Completion> waiters;
        std::vector<Completion> freshWaiters; // sample again with the fresh reader afterwards
    };
    void finishSampling(quint64 generation, bool usedFreshReader, Reading reading);

    Readers m_readers;
    const Clock& m_clock;
    Executor m_executor;
    std::optional<InFlight> m_inFlight;
    std::optional<TCCPermissionStatus> m_startupStatus;
    bool m_wasEffective = false;
    bool m_wasInvalidated = false;
    bool m_hasGrantPendingRestart = false;
    quint64 m_generation = 0;
};

inline FullDiskAccessGate::SnapshotAwaiter FullDiskAccessGate::refreshAndSnapshot(bool usingFreshReader)
{
    return SnapshotAwaiter(*this, usingFreshReader);
}

} // namespace quaymark
