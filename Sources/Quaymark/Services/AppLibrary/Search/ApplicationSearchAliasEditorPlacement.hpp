#pragma once

#include "Support/QuaymarkScreens.hpp"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quaymark::ApplicationSearchAliasEditorPlacement {

// Screen coordinates with the origin at the bottom left. The window centred over the part of the
// drawer on the visible frame (the visible frame when there is none), kept 16 points inside it
// when the target leaves room for that.
QRectF frame(const QSizeF& contentSize, const QRectF& drawerFrame, const QRectF& visibleFrame);

inline constexpr double kMargin = 16;
// The visible frame a window over the drawer is placed against: the first display meeting the
// drawer, else the window's own display, else the primary one, else the panel's fallback frame.
QRectF visibleFrame(const QRectF& drawerFrame, const QList<QuaymarkDisplay>& displays,
                    const std::optional<QuaymarkDisplay>& windowDisplay);

} // namespace quaymark::ApplicationSearchAliasEditorPlacement
