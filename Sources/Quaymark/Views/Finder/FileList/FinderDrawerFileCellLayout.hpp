#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QColor;

namespace quaymark {

// Where the parts of one file row go, in the row's own coordinates (0, 0 at its top left).
struct FinderDrawerFileCellLayout {
    static constexpr double kIconSize = 18;
    static constexpr double kIconX = 12;
    static constexpr double kTitleX = 36;
    static constexpr double kDotSize = 7;
    static constexpr double kDotPitch = 10;
    static constexpr int kMaximumDots = 3;
    static constexpr double kMinimumFontSize = 10;
    // Share of the title's width that stays opaque before it fades out.
    static constexpr double kTitleFadeStart = 0.82;
    static constexpr double kHiddenTitleAlpha = 0.42;

    QRectF icon;
    QRectF outline;
    QRectF title;
    QList<QRectF> dots;
    QRectF rename;
    QRectF chevron;

    // `titleSize`: the title's intrinsic size; `dotCount`: the dots that have a colour.
    static FinderDrawerFileCellLayout make(const QSizeF& cell, bool isDirectory, int dotCount, const QSizeF& titleSize);
    // The area a press may start a file drag from: the icon and the width the name needs.
    QRectF fileDragArea(double titleIntrinsicWidth) const;
    // Label numbers above 0, first of each kept, at most three.
    static QList<int> dotLabels(const QList<int>& labelNumbers);
};

} // namespace quaymark
