#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quaymark {

// Where an anchored pop-up panel goes. Every rectangle here is a screen frame with the origin at
// the bottom left and y growing upwards: x()/y() are the minimum corner, y() + height() the top.
struct SettingsMenuPanelPlacement {
    static constexpr double gap = 4;          // between the control and the panel
    static constexpr double screenMargin = 8; // kept free inside the visible frame

    // The panel's origin (its bottom-left corner): right-aligned with the control and just below
    // it, kept inside the visible frame horizontally, and moved above the control when it would
    // come too close to the bottom. Without a screen the plain position below is used.
    static QPointF origin(const QRectF& anchor, const QSizeF& panelSize, const std::optional<QRectF>& visibleFrame);
};

} // namespace quaymark
