#include "Support/Style/QuaymarkFont.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace quaymark::QuaymarkFont {

double pointSizeFor(double size)
{
    double dpi = 96.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    if (!(dpi > 0))
        dpi = 96.0;
    return size * 72.0 / dpi;
}

QFont system(double size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSizeFor(size));
    font.setWeight(weight);
    return font;
}

} // namespace quaymark::QuaymarkFont
