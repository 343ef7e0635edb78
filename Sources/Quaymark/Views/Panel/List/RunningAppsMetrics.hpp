#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QPixmap>

#include <optional>

namespace quaymark {

// Layout constants and font metrics shared by every builder of the running-apps area.
namespace RunningAppsMetrics {
inline constexpr double titleGap = 10;
inline constexpr double listItemSpacing = 6;
inline constexpr double appRowVerticalInset = 5;
inline constexpr double rowHoverInset = 5;
inline constexpr double rowHoverCornerRadius = 5;
inline constexpr double rowHoverOpacity = 0.06;
inline constexpr double windowHoverVerticalOutset = 2.5;
inline constexpr double groupHeaderHeight = 26;
inline constexpr double windowRowIconSize = 18;
inline constexpr double baseHorizontalAppGridSpacing = 8;
// Application icons are drawn this much larger than their frames (their artwork leaves room
// around it): on the tiles and on the list's title rows.
inline constexpr double tileVisibleScale = 1.22;
// The tiles' icon size: clamped to 22...64, 34 when not finite.
double clampedIconSize(double size);
double primaryFontSize(double panelFontSize);
double secondaryFontSize(double panelFontSize);
// The application's icon at `side` points for this device pixel ratio, grown to fill it where the
// icon has only smaller sizes; none without an icon.
std::optional<QPixmap> iconPixmap(const RunningAppInfo& app, double side, double devicePixelRatio);
} // namespace RunningAppsMetrics

} // namespace quaymark
