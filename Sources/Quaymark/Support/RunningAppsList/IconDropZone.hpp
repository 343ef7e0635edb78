#pragma once

#include "Support/RunningAppsList/IconDragItem.hpp"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QWidget;

namespace quaymark {

// What a drop zone answers to an accepted drop: where the icon lands (screen rect) and the
// change the drop makes, run once the icon landed.
struct IconDrop {
    QRectF landing;
    std::function<void()> commit;
};

// A target of the custom icon drags. Points and frames are in Qt global (screen) coordinates.
// Main thread only.
class IconDropZone {
public:
    virtual ~IconDropZone() = default;
    virtual QWidget* iconDropWindow() const = 0;
    virtual std::optional<QRectF> iconDropFrameOnScreen() const = 0;
    // The floating icon's size over this zone; none keeps it.
    virtual std::optional<QSizeF> iconDragDisplaySize(const IconDragItem& item) const = 0;
    virtual void iconDragMoved(const IconDragItem& item, QPointF screenPoint) = 0;
    virtual void iconDragExited(const IconDragItem& item) = 0;
    virtual std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF screenPoint) = 0;
};

} // namespace quaymark
