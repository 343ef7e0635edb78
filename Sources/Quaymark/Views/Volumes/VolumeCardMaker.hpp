#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"

#include <QWidget>

#include <functional>

namespace quaymark {

// How the volume stack and the volumes drawer make their cards: `make` builds a card `width`
// wide for a volume, laying `stackHoverTarget` (when given) over its stack mark; `update` shows
// another state of the same volume on a card it made. The program hands in the volume card view.
struct VolumeCardMaker {
    std::function<QWidget*(const MountedVolumeInfo& volume, double width, QWidget* stackHoverTarget, QWidget* parent)> make;
    std::function<void(QWidget* card, const MountedVolumeInfo& volume)> update;
};

} // namespace quaymark
