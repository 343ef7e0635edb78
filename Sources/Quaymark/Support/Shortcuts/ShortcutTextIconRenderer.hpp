#pragma once

#include "Shortcuts/ShortcutTextIcon.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace quaymark {

// Draws a shortcut's text icon: its normalised text in white on a rounded square of its colour,
// 128 × 128, the font shrunk until the text fits. Images are shared through one process-wide
// cache keyed by colour and normalised text. Main thread only.
namespace ShortcutTextIconRenderer {

inline constexpr int kSide = 128;
inline constexpr double kCornerRadius = 26;
inline constexpr int kLargestFontSize = 52;
inline constexpr int kSmallestFontSize = 16;
inline constexpr double kWidestText = 108;
inline constexpr int kCacheLimit = 128;
inline const QString kDefaultColor = QStringLiteral("3274DF");

// The icon's image; the same colour and normalised text give the same image (same cacheKey()).
QImage image(const ShortcutTextIcon& icon);

// The colour of RRGGBB hexadecimal text (an optional leading "+"; bits above 24 ignored); text
// that is empty, holds anything else or exceeds 32 bits gives 0x3274DF.
QColor color(const QString& text);

// The semibold font the text is drawn in: 52, less one at a time while the text is wider than
// 108 and the size above 16.
QFont fittedFont(const QString& normalizedText);

// "<color>:<normalised text>".
QString cacheKey(const ShortcutTextIcon& icon);
int cachedCount();

} // namespace ShortcutTextIconRenderer

} // namespace quaymark
