#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace quaymark {

// The size rules of a player card: every measure follows from the card's width, the panel font
// size and whether the card shows its expanded controls. Points throughout.
struct PlayerCardMetrics {
    double width = 0;
    double panelFontSize = 14;
    bool isExpanded = false;

    double verticalInset() const;
    double horizontalInset() const;
    double artworkSize() const;
    double artworkCornerRadius() const;
    double placeholderIconSize() const;
    double contentSpacing() const;
    double progressRowSpacing() const;
    double emptyStripHeight() const;
    double primaryButtonSize() const;
    double primaryIconSize() const;
    double titleFontSize() const;
    double subtitleFontSize() const;
    double timeFontSize() const;
    double stackIndicatorReserve() const;
    // The system font's line height at timeFontSize, rounded up to a whole point.
    double timeLineHeight() const;
    double expandedControlsHeight() const;
    double cardHeight() const;
    double emptyCardHeight() const;
    double primaryButtonReservedWidth() const;
};

// The foreground of a player control: `hoverColor` while hovered (when given and enabled),
// `color` otherwise, resolved in the appearance of the moment.
struct PlayerHoverEffect {
    QuaymarkThemeColor color = QuaymarkThemeColors::playerButtonIcon();
    std::optional<QuaymarkThemeColor> hoverColor;
    bool isEnabled = true;

    QColor foreground(bool isHovering) const
    {
        return ((isHovering && isEnabled && hoverColor) ? *hoverColor : color).resolve();
    }
};

// Gives `widget` the program's tooltip for `text`; an absent or empty text adds none (and takes a
// tooltip given before away).
void optionalHelp(QWidget* widget, const std::optional<QString>& text);

} // namespace quaymark
