#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace quaymark {

// The drag image of an item for a size; none when it cannot be drawn.
using DragImageProvider = std::function<std::optional<QPixmap>(QSizeF)>;

// How a reorder zone starts a drag of one of its items: with the item's image, its frame on
// screen (global coordinates) and the closure the zone calls once when the reorder ends.
struct ReorderDragStart {
    std::function<void(DragImageProvider image, QRectF screenFrame, std::function<void()> end)> start;
};

} // namespace quaymark
