#pragma once

#include "Platform/System/PermissionStatus.hpp"

#include <QDateTime>

namespace quaymark {

// Whether Full Disk Access is in force for this process: granted and picked up, granted but only
// after a restart, or not granted.
enum class FullDiskAccessEffectiveState { unavailable, needsRestart, effective };

// One sample of Full Disk Access. Later samples have higher generations.
struct FullDiskAccessSnapshot {
    platform::PermissionStatus systemStatus = platform::PermissionStatus::Unknown;
    FullDiskAccessEffectiveState effectiveState = FullDiskAccessEffectiveState::unavailable;
    quint64 generation = 0;
    QDateTime sampledAt;

    static FullDiskAccessSnapshot unavailable() { return {}; }
    bool operator==(const FullDiskAccessSnapshot&) const = default;
};

} // namespace quaymark
