#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// The line under a volume card's name.
namespace VolumeDetailText {

struct Text {
    QString text;
    bool operator==(const Text&) const = default;
};
struct Capacity {
    QString free;
    QString total;
    bool isLow = false; // under a tenth of the total is free
    bool operator==(const Capacity&) const = default;
};
using Detail = std::variant<Text, Capacity>;

// The first rule that applies: ejected, network, read-only disk image, then the capacities; none
// when the figures it needs are missing.
std::optional<Detail> detail(const MountedVolumeInfo& volume);

} // namespace VolumeDetailText

} // namespace quaymark
