#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"

namespace quaymark {

ScreenRecordingSnapshotStore& ScreenRecordingSnapshotStore::shared()
{
    static ScreenRecordingSnapshotStore store;
    return store;
}

void ScreenRecordingSnapshotStore::apply(const ScreenRecordingSnapshot& snapshot)
{
    if (snapshot.generation < m_snapshot.generation)
        return;
    const ScreenRecordingEffectiveState previous = m_snapshot.effectiveState;
    m_snapshot = snapshot;
    if (snapshot.effectiveState != previous)
        Q_EMIT effectiveStateChanged(snapshot.effectiveState);
}

} // namespace quaymark
