#pragma once

#include "Models/Permissions/FullDiskAccessSnapshot.hpp"

#include <QObject>

namespace quaymark {

// The latest applied Full Disk Access sample, for the views and services that act on it. An older
// sample (lower generation) never replaces a newer one. Main thread only.
class FullDiskAccessSnapshotStore final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static FullDiskAccessSnapshotStore& shared();

    const FullDiskAccessSnapshot& snapshot() const { return m_snapshot; }
    FullDiskAccessEffectiveState effectiveState() const { return m_snapshot.effectiveState; }

    void apply(const FullDiskAccessSnapshot& snapshot);

Q_SIGNALS:
    // Only when the effective state changes, not for every sample.
    void effectiveStateChanged(quaymark::FullDiskAccessEffectiveState state);

private:
    FullDiskAccessSnapshot m_snapshot = FullDiskAccessSnapshot::unavailable();
};

} // namespace quaymark
