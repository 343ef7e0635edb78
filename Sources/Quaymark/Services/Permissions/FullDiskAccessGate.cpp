#include "Services/Permissions/FullDiskAccessGate.hpp"

#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/FullDiskAccessSystemReader.hpp"

#include <QPointer>

namespace quaymark {

FullDiskAccessGate::Executor FullDiskAccessGate::workerExecutor()
{
    return PermissionReadingExecutors::worker<Reading>();
}

FullDiskAccessGate::Readers FullDiskAccessGate::platformReaders(std::shared_ptr<platform::Permissions> permissions, Reader fresh)
{
    Readers readers;
    readers.status = [permissions] { return FullDiskAccessSystemReader::currentStatus(permissions.get()); };
    // The platform's answer is what this process can use: on the user's desktop it is the open
    // test of the protected path itself, on the demo desktop the simulated state.
    readers.currentProcess = readers.status;
    readers.fresh = std::move(fresh);
    readers.answersInPlace = [permissions] {
        return permissions && permissions->answersInPlace(platform::PrivacyPermission::FullDiskAccess);
    };
    return readers;
}

FullDiskAccessGate::FullDiskAccessGate(Readers readers, const Clock& clock, Executor executor, Memory memory, QObject* parent)
    : QObject(parent)
    , m_readers(std::move(readers))
    , m_clock(clock)
    , m_executor(std::move(executor))
    , m_startupStatus(memory.startupStatus)
    , m_wasEffective(memory.wasEffective)
    , m_wasInvalidated(memory.wasInvalidated)
    , m_hasGrantPendingRestart(memory.hasGrantPendingRestart)
{
}

FullDiskAccessGate::~FullDiskAccessGate() = default;

void FullDiskAccessGate::refresh(bool usingFreshReader, Completion done)
{
    const bool fresh = usingFreshReader && bool(m_readers.fresh);
    if (m_inFlight) {
        if (!fresh || m_inFlight->usesFreshReader)
            m_inFlight->waiters.push_back(std::move(done));
        else
            m_inFlight->freshWaiters.push_back(std::move(done));
        return;
    }

    const quint64 generation = ++m_generation;
    // Decided from the memory as it is when the sampling starts.
    const bool testsCurrentProcess =
        !m_startupStatus || *m_startupStatus != TCCPermissionStatus::allowed || m_wasInvalidated;
    if (!fresh && m_readers.answersInPlace && m_readers.answersInPlace()) {
        // Read and handed out here and now: no request can join it, so none is kept.
        Reading reading;
        reading.status = m_readers.status ? m_readers.status() : TCCPermissionStatus::unknown;
        if (reading.status == TCCPermissionStatus::allowed && testsCurrentProcess)
            reading.currentProcessCanRead =
                m_readers.currentProcess && m_readers.currentProcess() == TCCPermissionStatus::allowed;
        done(finishQuery(reading.status, reading.currentProcessCanRead, generation, false));
        return;
    }
    m_inFlight = InFlight{fresh, {}, {}};
    m_inFlight->waiters.push_back(std::move(done));

    Reader reader = fresh ? m_readers.fresh : m_readers.status;
    Reader currentProcess = m_readers.currentProcess;
    auto read = [reader, currentProcess, testsCurrentProcess] {
        Reading reading;
        reading.status = reader ? reader() : TCCPermissionStatus::unknown;
        if (reading.status == TCCPermissionStatus::allowed && testsCurrentProcess)
            reading.currentProcessCanRead = currentProcess && currentProcess() == TCCPermissionStatus::allowed;
        return reading;
    };
    QPointer<FullDiskAccessGate> self(this);
    m_executor(this, std::move(read), [self, generation, fresh](Reading reading) {
        if (self)
            self->finishSampling(generation, fresh, reading);
    });
}

void FullDiskAccessGate::finishSampling(quint64 generation, bool usedFreshReader, Reading reading)
{
    const FullDiskAccessSnapshot snapshot =
        finishQuery(reading.status, reading.currentProcessCanRead, generation, usedFreshReader);
    std::optional<InFlight> finished;
    if (m_generation == generation)
        finished = std::exchange(m_inFlight, std::nullopt);
    if (!finished)
        return;
    QPointer<FullDiskAccessGate> self(this);
    for (Completion& waiter : finished->waiters)
        waiter(snapshot);
    // These wanted a fresh reading: the first starts it, the others join it.
    for (Completion& waiter : finished->freshWaiters) {
        if (!self)
            return;
        refresh(true, std::move(waiter));
    }
}

FullDiskAccessSnapshot FullDiskAccessGate::finishQuery(TCCPermissionStatus status, bool currentProcessCanRead,
                                                       quint64 generation, bool usedFreshReader)
{
    using enum TCCPermissionStatus;
    if (!m_startupStatus)
        m_startupStatus = status;
    if (m_wasEffective && status != allowed)
        m_wasInvalidated = true;

    const bool startedAllowed = *m_startupStatus == allowed;
    const bool pending = m_hasGrantPendingRestart;
    TCCPermissionStatus reported = status;
    FullDiskAccessEffectiveState effective = FullDiskAccessEffectiveState::unavailable;

    if (currentProcessCanRead) {
        reported = allowed;
        effective = FullDiskAccessEffectiveState::effective;
        m_hasGrantPendingRestart = false;
        m_wasEffective = true;
        m_wasInvalidated = false;
    } else if (status == allowed && (!startedAllowed || m_wasInvalidated)) {
        // Granted after start, or granted again after it was taken away: only a restart helps.
        effective = FullDiskAccessEffectiveState::needsRestart;
        m_hasGrantPendingRestart = true;
    } else if (status == allowed && usedFreshReader) {
        effective = FullDiskAccessEffectiveState::effective;
        m_hasGrantPendingRestart = false;
        m_wasEffective = true;
    } else if (status == allowed && pending) {
        effective = FullDiskAccessEffectiveState::needsRestart;
    } else if (status == allowed) {
        effective = FullDiskAccessEffectiveState::effective;
        m_wasEffective = true;
    } else if (status == denied && usedFreshReader) {
        m_hasGrantPendingRestart = false;
    } else if (pending) {
        // This process is still denied while the grant waits for a restart.
        reported = allowed;
        effective = FullDiskAccessEffectiveState::needsRestart;
    }

    FullDiskAccessSnapshot snapshot;
    snapshot.systemStatus = toPlatformPermissionStatus(reported);
    snapshot.effectiveState = effective;
    snapshot.generation = generation;
    snapshot.sampledAt = m_clock.now();
    return snapshot;
}

} // namespace quaymark
