#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace quaymark {

// The card look of a Finder drawer column: a faint fill, a rounded clip and a hairline border
// drawn inside, all in the primary (text) colour.
namespace FinderDrawerColumnSurface {

inline constexpr double kCornerRadius = 7;
inline constexpr double kFillOpacity = 0.02;
inline constexpr double kBorderOpacity = 0.1;
inline constexpr double kBorderWidth = 1;

QColor fillColor(const QColor& primary);
QColor borderColor(const QColor& primary);
// Paints the card into `rect`, the border inside it, at the painter's opacity.
void paint(QPainter& painter, const QRectF& rect, const QColor& primary);
// The same look for a widget of that object name, as a style sheet.
QString styleSheet(const QString& objectName, const QColor& primary);

} // namespace FinderDrawerColumnSurface

} // namespace quaymark
