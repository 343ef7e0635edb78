#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace quaymark {

// A line icon by system symbol name, painted in `color` at `pointSize` for the given pixel ratio.
// Null when no icon is known by that name; callers then draw nothing in its place.
QPixmap settingsSymbolPixmap(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio);

} // namespace quaymark
