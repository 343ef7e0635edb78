#pragma once

#include <QColor>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// What a colour is resolved in: light or dark, normal or increased contrast, and the accent.
struct QuaymarkColorEnvironment {
    bool dark = false;
    bool increasedContrast = false;
    QColor accent; // invalid: the default system accent of the scheme

    QColor accentColor() const;
    bool operator==(const QuaymarkColorEnvironment&) const = default;

    // The environment palette colours resolve in by default, as QuaymarkAppearance last published
    // it; safe from any thread.
    static QuaymarkColorEnvironment current();
    static void publish(const QuaymarkColorEnvironment& environment);
};

// A palette colour that resolves anew in each environment (light/dark, contrast, accent).
class QuaymarkThemeColor {
public:
    using Resolver = std::function<QColor(const QuaymarkColorEnvironment&)>;

    explicit QuaymarkThemeColor(Resolver resolver);
    // The same colour in every environment.
    static QuaymarkThemeColor plain(const QColor& color);
    // sRGB components as quotients of 255 (exactly r/255, ...), alpha 0...1.
    static QuaymarkThemeColor srgb(int r, int g, int b, double alpha = 1.0);
    // Light and dark values; the increased-contrast ones replace them when asked for and present.
    static QuaymarkThemeColor adaptive(const QuaymarkThemeColor& light, const QuaymarkThemeColor& dark,
                                       const std::optional<QuaymarkThemeColor>& lightIncreased = std::nullopt,
                                       const std::optional<QuaymarkThemeColor>& darkIncreased = std::nullopt);

    // This colour with its alpha multiplied by `factor`.
    QuaymarkThemeColor opacity(double factor) const;
    // Mixed towards `other` by `fraction` (0 keeps this colour, 1 gives `other`), alpha included.
    QuaymarkThemeColor blended(double fraction, const QuaymarkThemeColor& other) const;

    QColor resolve(const QuaymarkColorEnvironment& environment) const;
    // Resolved in the environment last published (QuaymarkColorEnvironment::current).
    QColor resolve() const;

    // Whether two handles are the very same palette entry.
    bool isSameEntry(const QuaymarkThemeColor& other) const { return m_resolver == other.m_resolver; }

private:
    std::shared_ptr<const Resolver> m_resolver;
};

QColor quaymarkBlend(const QColor& base, double fraction, const QColor& other);

// The desktop's own semantic colours, in their light and dark forms.
namespace QuaymarkSystemColors {
const QuaymarkThemeColor& windowBackground();
const QuaymarkThemeColor& controlBackground();
const QuaymarkThemeColor& textBackground();
const QuaymarkThemeColor& label(); // also the "primary" foreground
const QuaymarkThemeColor& secondaryLabel();
const QuaymarkThemeColor& tertiaryLabel();
const QuaymarkThemeColor& quaternaryLabel();
const QuaymarkThemeColor& separator();
const QuaymarkThemeColor& controlAccent();
} // namespace QuaymarkSystemColors

// The one named palette every view draws from. Entries are made on first use and shared.
namespace QuaymarkThemeColors {
const QuaymarkThemeColor& windowBackground();
const QuaymarkThemeColor& contentBackground();
const QuaymarkThemeColor& sidebarBackground();
const QuaymarkThemeColor& titleBarBackground();
const QuaymarkThemeColor& cardBackground();
const QuaymarkThemeColor& elevatedBackground();
const QuaymarkThemeColor& menuBackground();
const QuaymarkThemeColor& popupBackground();
const QuaymarkThemeColor& textPanelBackground();
const QuaymarkThemeColor& sliderMarker();
const QuaymarkThemeColor& contentWell();
const QuaymarkThemeColor& primaryText();
const QuaymarkThemeColor& secondaryText();
const QuaymarkThemeColor& tertiaryText();
const QuaymarkThemeColor& contentIcon();
const QuaymarkThemeColor& border();
const QuaymarkThemeColor& menuBorder();
const QuaymarkThemeColor& controlBorder();
const QuaymarkThemeColor& inputBorder();
const QuaymarkThemeColor& strongBorder();
const QuaymarkThemeColor& dividerOverlay();
const QuaymarkThemeColor& controlAccent();
const QuaymarkThemeColor& selectionFill();
const QuaymarkThemeColor& selectionBorder();
const QuaymarkThemeColor& primaryButtonFill();
const QuaymarkThemeColor& primaryButtonText();
const QuaymarkThemeColor& accentLink();
const QuaymarkThemeColor& selectionText();
const QuaymarkThemeColor& webToolbarBackground();
const QuaymarkThemeColor& webAddressBackground();
const QuaymarkThemeColor& webToolbarDivider();
const QuaymarkThemeColor& webPagePlaceholderBackground();
const QuaymarkThemeColor& playerCardBackground();
const QuaymarkThemeColor& playerStackMiddleBackground();
const QuaymarkThemeColor& playerStackBackBackground();
const QuaymarkThemeColor& playerBorder();
const QuaymarkThemeColor& playerDivider();
const QuaymarkThemeColor& playerButtonBackground();
const QuaymarkThemeColor& playerButtonBorder();
const QuaymarkThemeColor& playerButtonShadow();
const QuaymarkThemeColor& playerButtonIcon();
const QuaymarkThemeColor& playerProgressActive();
const QuaymarkThemeColor& playerProgressInactive();
const QuaymarkThemeColor& playerPrimaryText();
const QuaymarkThemeColor& playerPlaybackAccent();
const QuaymarkThemeColor& playerEmptyArtworkBackground();
const QuaymarkThemeColor& panelSecondaryText();
const QuaymarkThemeColor& panelTertiaryText();
const QuaymarkThemeColor& divedProjectIcon();
const QuaymarkThemeColor& divedProjectTitle();
const QuaymarkThemeColor& divedThreadTime();
const QuaymarkThemeColor& divedUnreadDot();
const QuaymarkThemeColor& drawerCategoryTitle();
const QuaymarkThemeColor& drawerItemTitle();
const QuaymarkThemeColor& listBackdropWash();
const QuaymarkThemeColor& currentItemCard();
const QuaymarkThemeColor& mutedSelectionText();

// For custom-painted (QPainter) views; same values as their counterparts above.
const QuaymarkThemeColor& controlAccentNSColor();
const QuaymarkThemeColor& darkLinkNSColor();
const QuaymarkThemeColor& lightLinkNSColor();
const QuaymarkThemeColor& accentLinkNSColor();
const QuaymarkThemeColor& selectionTextNSColor();
const QuaymarkThemeColor& selectionFillNSColor();
const QuaymarkThemeColor& menuBackgroundNSColor();
const QuaymarkThemeColor& drawerCategoryTitleNSColor();
} // namespace QuaymarkThemeColors

} // namespace quaymark
