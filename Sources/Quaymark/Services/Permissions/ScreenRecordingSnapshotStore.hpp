#pragma once

#include "Models/Permissions/ScreenRecordingSnapshot.hpp"

#include <QObject>

namespace quaymark {

// The latest applied screen-picture sample, for the previews and pages that act on it. An older
// sample (lower generation) never replaces a newer one. Main thread only.
class ScreenRecordingSnapshotStore final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static ScreenRecordingSnapshotStore& shared();

    const ScreenRecordingSnapshot& snapshot() const { return m_snapshot; }
    ScreenRecordingEffectiveState effectiveState() const { return m_snapshot.effectiveState; }

    void apply(const ScreenRecordingSnapshot& snapshot);

Q_SIGNALS:
    // Only when the effective state changes, not for every sample.
    void effectiveStateChanged(quaymark::ScreenRecordingEffectiveState state);

private:
    ScreenRecordingSnapshot m_snapshot = ScreenRecordingSnapshot::unavailable();
};

} // namespace quaymark
