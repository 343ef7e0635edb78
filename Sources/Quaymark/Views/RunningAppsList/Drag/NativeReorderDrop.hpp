#pragma once

#include <QMimeData>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <qnamespace.h>

#include <functional>
#include <optional>

namespace quaymark {

// A drop area of the panel that takes part in a reorder: the payload types it accepts and its
// handlers. Points are in the area's own coordinates, origin at the top-left corner. `update` runs
// when a drag enters and on every move and answers the operation offered; `perform` runs on the
// drop and answers whether it was taken.
struct NativeReorderDrop {
    QStringList types;
    std::function<Qt::DropAction(const QMimeData&, QPointF point, QPointF screenPoint)> update;
    std::function<bool(const QMimeData&, QPointF point)> perform;
    std::function<void()> exited = [] {};
    std::optional<QSizeF> additionPreviewSize;
    bool animatesDrop = true;

    // Whether the payload holds one of the accepted types.
    bool accepts(const QMimeData& data) const
    {
        for (const auto& type : types)
            if (data.hasFormat(type))
                return true;
        return false;
    }
};

} // namespace quaymark
