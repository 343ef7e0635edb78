#pragma once

#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Platform/System/PermissionStatus.hpp"

#include <QDateTime>

namespace quaymark {

// One sample of the screen-picture permission. Later samples have higher generations.
struct ScreenRecordingSnapshot {
    platform::PermissionStatus systemStatus = platform::PermissionStatus::Unknown;
    ScreenRecordingEffectiveState effectiveState = ScreenRecordingEffectiveState::unavailable;
    quint64 generation = 0;
    QDateTime sampledAt;

    static ScreenRecordingSnapshot unavailable() { return {}; }
    bool operator==(const ScreenRecordingSnapshot&) const = default;
};

} // namespace quaymark
