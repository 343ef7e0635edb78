#pragma once

#include "Views/NowPlaying/PlayerCardMetrics.hpp"

#include <QRectF>

#include <limits>

namespace quaymark {

// The measures of a volume card: a collapsed player card's rules over the metrics width, which
// never goes below that of a 220-point card nor above the panel's card width, while the card's
// frame keeps the width it is given. Points throughout.
struct VolumeCardMetrics {
    static constexpr double smallestMetricsWidth = 220;
    static constexpr double cornerRadius = 16;
    static constexpr double textSpacing = 4;
    static constexpr double buttonSpacing = 6;

    double width = 0; // the frame's
    PlayerCardMetrics card;

    static VolumeCardMetrics make(double width, double panelFontSize,
                                  double panelCardWidth = std::numeric_limits<double>::infinity());

    double height() const { return card.cardHeight(); }
    double iconSide() const { return card.artworkSize(); }
    double iconPadding() const { return iconSide() * 0.08; }
    double placeholderSymbolSize() const { return iconSide() * 0.62; }
    double buttonSide() const { return card.primaryButtonSize(); }
    double buttonSymbolSize() const { return card.primaryIconSize(); }
    double titleFontSize() const { return card.titleFontSize(); }
    double detailFontSize() const { return card.subtitleFontSize(); }
    double stackSymbolSize() const { return card.timeFontSize() + 2; }
    // Room the title leaves at its end for the stack mark, when there is one.
    double titleTrailingPadding(bool showsStackMark) const;
    // Room the detail line leaves for the buttons: none while mounting, the trash button's too
    // while it shows.
    double detailTrailingPadding(bool isMounting, bool showsTrashButton) const;

    QRectF frame() const { return {0, 0, width, height()}; }
    QRectF iconRect() const;
    // The column of title and detail line, right of the icon, as tall as the icon band.
    QRectF textColumn() const;
    QRectF ejectButtonRect() const;
    QRectF trashButtonRect() const;
    // The stack mark's box, one title line of `titleLineHeight` high.
    QRectF stackMarkRect(double titleLineHeight) const;
};

} // namespace quaymark
