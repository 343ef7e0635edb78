#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"

namespace quaymark {

FullDiskAccessSnapshotStore& FullDiskAccessSnapshotStore::shared()
{
    static FullDiskAccessSnapshotStore store;
    return store;
}

void FullDiskAccessSnapshotStore::apply(const FullDiskAccessSnapshot& snapshot)
{
    if (snapshot.generation < m_snapshot.generation)
        return;
    const FullDiskAccessEffectiveState previous = m_snapshot.effectiveState;
    m_snapshot = snapshot;
    if (snapshot.effectiveState != previous)
        Q_EMIT effectiveStateChanged(snapshot.effectiveState);
}

} // namespace quaymark
