#pragma once

#include <QRectF>
#include <QSizeF>

namespace quaymark::ApplicationSearchAliasEditorPlacement {

// Screen coordinates with the origin at the bottom left. The window centred over the part of the
// drawer on the visible frame (the visible frame when there is none), kept 16 points inside it
// when the target leaves room for that.
QRectF frame(const QSizeF& contentSize, const QRectF& drawerFrame, const QRectF& visibleFrame);

inline constexpr double kMargin = 16;

} // namespace quaymark::ApplicationSearchAliasEditorPlacement
