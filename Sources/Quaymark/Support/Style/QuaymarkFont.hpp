#pragma once

#include <QFont>

namespace quaymark {

// The system font at a size in device-independent pixels (the unit every layout here uses), as
// opposed to Qt's typographic points.
namespace QuaymarkFont {
QFont system(double size, QFont::Weight weight = QFont::Normal);
// Qt point size that draws `size` pixels high on the primary screen's logical DPI.
double pointSizeFor(double size);
} // namespace QuaymarkFont

} // namespace quaymark
