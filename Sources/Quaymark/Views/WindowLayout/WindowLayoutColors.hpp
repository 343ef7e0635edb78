#pragma once

#include <QColor>

namespace quaymark {

// The colours of the layout palette and the assist views, in the dark or the light scheme.
struct WindowLayoutColors {
    QColor background;
    QColor border;
    QColor text;
    QColor secondaryText;
    QColor ink;
    double hoverStrength = 0.3; // the opacity of a hovered tile's accent

    static WindowLayoutColors forScheme(bool dark);
    // In the scheme the program's appearance shows now.
    static WindowLayoutColors current();

    bool operator==(const WindowLayoutColors& other) const = default;
};

// `color` with its opacity multiplied by `factor`.
QColor windowLayoutFaded(const QColor& color, double factor);

} // namespace quaymark
