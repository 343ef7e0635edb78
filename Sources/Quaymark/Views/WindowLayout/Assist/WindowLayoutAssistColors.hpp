#pragma once

#include <QColor>

namespace quaymark {

// The assist's colours for the light or dark appearance.
struct WindowLayoutAssistColors {
    QColor background;
    QColor border;
    QColor text;
    QColor secondaryText;
    QColor ink;

    static WindowLayoutAssistColors forAppearance(bool dark)
    {
        if (dark)
            return {QColor(38, 38, 40, 245), QColor(255, 255, 255, 31), QColor(245, 245, 247),
                    QColor(235, 235, 245, 153), QColor(255, 255, 255)};
        return {QColor(250, 250, 251, 245), QColor(0, 0, 0, 26), QColor(29, 29, 31), QColor(60, 60, 67, 153),
                QColor(0, 0, 0)};
    }
    static WindowLayoutAssistColors current();
    static QColor withOpacity(QColor color, double opacity)
    {
        color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
        return color;
    }
};

} // namespace quaymark
