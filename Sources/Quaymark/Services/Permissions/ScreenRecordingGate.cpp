#include "Services/Permissions/ScreenRecordingGate.hpp"

#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include <QPointer>

namespace quaymark {

ScreenRecordingGate::Executor ScreenRecordingGate::workerExecutor()
{
    return PermissionReadingExecutors::worker<Reading>();
}

ScreenRecordingGate::Readers ScreenRecordingGate::platformReaders(std::shared_ptr<platform::Permissions> permissions, Reader fresh)
{
    Readers readers;
    readers.currentStatus = [permissions] { return ScreenRecordingSystemReader::currentStatus(permissions.get()); };
    readers.fresh = std::move(fresh);
    return readers;
}

ScreenRecordingGate::ScreenRecordingGate(Readers readers, const Clock& clock, Executor executor, QObject* parent)
    : QObject(parent), m_readers(std::move(readers)), m_clock(clock), m_executor(std::move(executor))
{
}

ScreenRecordingGate::~ScreenRecordingGate() = default;

void ScreenRecordingGate::refresh(bool usingFreshReader, Completion done)
{
    if (m_inFlight) {
        if (!usingFreshReader || m_inFlight->usesFreshReader)
            m_inFlight->waiters.push_back(std::move(done));
        else
            m_inFlight->freshWaiters.push_back(std::move(done));
        return;
    }

    const quint64 generation = ++m_generation;
    m_inFlight = InFlight{usingFreshReader, {}, {}};
    m_inFlight->waiters.push_back(std::move(done));

    Reader own = m_readers.currentStatus;
    Reader fresh = usingFreshReader ? m_readers.fresh : Reader{};
    auto read = [own, fresh] {
        Reading reading;
        reading.own = own ? own() : TCCPermissionStatus::unknown;
        reading.system = fresh ? fresh() : reading.own;
        return reading;
    };
    QPointer<ScreenRecordingGate> self(this);
    m_executor(this, std::move(read), [self, generation](Reading reading) {
        if (self)
            self->finishSampling(generation, reading);
    });
}

ScreenRecordingSnapshot ScreenRecordingGate::decide(Reading reading, quint64 generation, const QDateTime& sampledAt)
{
    using enum TCCPermissionStatus;
    ScreenRecordingSnapshot snapshot;
    snapshot.systemStatus = toPlatformPermissionStatus(reading.system);
    if (reading.system != allowed)
        snapshot.effectiveState = ScreenRecordingEffectiveState::unavailable;
    else if (reading.own == allowed)
        snapshot.effectiveState = ScreenRecordingEffectiveState::effective;
    else
        snapshot.effectiveState = ScreenRecordingEffectiveState::needsRestart;
    snapshot.generation = generation;
    snapshot.sampledAt = sampledAt;
    return snapshot;
}

void ScreenRecordingGate::finishSampling(quint64 generation, Reading reading)
{
    const ScreenRecordingSnapshot snapshot = decide(reading, generation, m_clock.now());
    std::optional<InFlight> finished;
    if (m_generation == generation)
        finished = std::exchange(m_inFlight, std::nullopt);
    if (!finished)
        return;
    QPointer<ScreenRecordingGate> self(this);
    for (Completion& waiter : finished->waiters)
        waiter(snapshot);
    // These wanted a fresh reading: the first starts it, the others join it.
    for (Completion& waiter : finished->freshWaiters) {
        if (!self)
            return;
        refresh(true, std::move(waiter));
    }
}

} // namespace quaymark
