#include "Views/WindowLayout/WindowLayoutColors.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

namespace quaymark {

QColor windowLayoutFaded(const QColor& color, double factor)
{
    QColor faded = color;
    faded.setAlphaF(float(color.alphaF() * factor));
    return faded;
}

WindowLayoutColors WindowLayoutColors::forScheme(bool dark)
{
    auto grey = [](double g, double alpha) { return QColor::fromRgbF(float(g), float(g), float(g), float(alpha)); };
    if (dark)
        return {grey(0.12, 0.9), grey(1, 0.18), grey(1, 1), grey(1, 0.65), grey(1, 1), 0.5};
    return {grey(0.98, 0.95), grey(0, 0.1), grey(0, 0.85), grey(0, 0.55), grey(0, 1), 0.3};
}

WindowLayoutColors WindowLayoutColors::current()
{
    return forScheme(QuaymarkColorEnvironment::current().dark);
}

} // namespace quaymark
