#include "Support/Style/QuaymarkThemeColors.hpp"

#include <mutex>

namespace quaymark {

namespace {
std::mutex publishedEnvironmentMutex;
QuaymarkColorEnvironment publishedColorEnvironment;
} // namespace

QColor QuaymarkColorEnvironment::accentColor() const
{
    if (accent.isValid())
        return accent;
    // The desktop's default blue accent in each scheme.
    return dark ? QColor::fromRgbF(10 / 255.0f, 132 / 255.0f, 1.0f) : QColor::fromRgbF(0.0f, 122 / 255.0f, 1.0f);
}

QuaymarkColorEnvironment QuaymarkColorEnvironment::current()
{
    std::lock_guard lock(publishedEnvironmentMutex);
    return publishedColorEnvironment;
}

void QuaymarkColorEnvironment::publish(const QuaymarkColorEnvironment& environment)
{
    std::lock_guard lock(publishedEnvironmentMutex);
    publishedColorEnvironment = environment;
}

QuaymarkThemeColor::QuaymarkThemeColor(Resolver resolver) : m_resolver(std::make_shared<const Resolver>(std::move(resolver))) {}

QuaymarkThemeColor QuaymarkThemeColor::plain(const QColor& color)
{
    return QuaymarkThemeColor([color](const QuaymarkColorEnvironment&) { return color; });
}

QuaymarkThemeColor QuaymarkThemeColor::srgb(int r, int g, int b, double alpha)
{
    QColor color;
    color.setRgbF(static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0),
                  static_cast<float>(alpha));
    return plain(color);
}

QuaymarkThemeColor QuaymarkThemeColor::adaptive(const QuaymarkThemeColor& light, const QuaymarkThemeColor& dark,
                                                const std::optional<QuaymarkThemeColor>& lightIncreased,
                                                const std::optional<QuaymarkThemeColor>& darkIncreased)
{
    return QuaymarkThemeColor([=](const QuaymarkColorEnvironment& environment) {
        const auto& candidate = environment.dark ? darkIncreased : lightIncreased;
        if (environment.increasedContrast && candidate)
            return candidate->resolve(environment);
        return (environment.dark ? dark : light).resolve(environment);
    });
}

QuaymarkThemeColor QuaymarkThemeColor::opacity(double factor) const
{
    const auto base = m_resolver;
    return QuaymarkThemeColor([base, factor](const QuaymarkColorEnvironment& environment) {
        QColor color = (*base)(environment);
        color.setAlphaF(static_cast<float>(color.alphaF() * factor));
        return color;
    });
}

QuaymarkThemeColor QuaymarkThemeColor::blended(double fraction, const QuaymarkThemeColor& other) const
{
    const auto base = m_resolver;
    const auto mix = other.m_resolver;
    return QuaymarkThemeColor([base, mix, fraction](const QuaymarkColorEnvironment& environment) {
        return quaymarkBlend((*base)(environment), fraction, (*mix)(environment));
    });
}

QColor QuaymarkThemeColor::resolve(const QuaymarkColorEnvironment& environment) const
{
    return (*m_resolver)(environment);
}

QColor QuaymarkThemeColor::resolve() const
{
    return resolve(QuaymarkColorEnvironment::current());
}

QColor quaymarkBlend(const QColor& base, double fraction, const QColor& other)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    const QColor a = base.toRgb();
    const QColor b = other.toRgb();
    const auto mix = [f](float x, float y) { return static_cast<float>(x * (1.0 - f) + y * f); };
    QColor result;
    result.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
    return result;
}

namespace {

using C = QuaymarkThemeColor;

C white(double alpha = 1.0) { return C::srgb(255, 255, 255, alpha); }
C black(double alpha = 1.0) { return C::srgb(0, 0, 0, alpha); }
C clear() { return C::plain(QColor(0, 0, 0, 0)); }
C gray(double level, double alpha)
{
    QColor color;
    color.setRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level), static_cast<float>(alpha));
    return C::plain(color);
}
C adaptive(const C& light, const C& dark) { return C::adaptive(light, dark); }
C accent()
{
    return C([](const QuaymarkColorEnvironment& environment) { return environment.accentColor(); });
}

} // namespace

#define QUAYMARK_COLOR(space, name, expression)                                                                        \
    const QuaymarkThemeColor& space::name()                                                                            \
    {                                                                                                                  \
        static const QuaymarkThemeColor color = (expression);                                                          \
        return color;                                                                                                  \
    }

// The desktop's semantic colours (light values as the desktop's default light appearance draws them).
QUAYMARK_COLOR(QuaymarkSystemColors, windowBackground, adaptive(C::srgb(236, 236, 236), C::srgb(50, 50, 50)))
QUAYMARK_COLOR(QuaymarkSystemColors, controlBackground, adaptive(white(), C::srgb(30, 30, 30)))
QUAYMARK_COLOR(QuaymarkSystemColors, textBackground, adaptive(white(), C::srgb(30, 30, 30)))
QUAYMARK_COLOR(QuaymarkSystemColors, label, adaptive(black(0.85), white(0.85)))
QUAYMARK_COLOR(QuaymarkSystemColors, secondaryLabel, adaptive(black(0.5), white(0.55)))
QUAYMARK_COLOR(QuaymarkSystemColors, tertiaryLabel, adaptive(black(0.26), white(0.25)))
QUAYMARK_COLOR(QuaymarkSystemColors, quaternaryLabel, adaptive(black(0.1), white(0.1)))
QUAYMARK_COLOR(QuaymarkSystemColors, separator, adaptive(black(0.1), white(0.1)))
QUAYMARK_COLOR(QuaymarkSystemColors, controlAccent, accent())

namespace {
const C& primary() { return QuaymarkSystemColors::label(); }
const C& secondary() { return QuaymarkSystemColors::secondaryLabel(); }
} // namespace

namespace S = QuaymarkSystemColors;

QUAYMARK_COLOR(QuaymarkThemeColors, windowBackground, adaptive(S::windowBackground(), C::srgb(31, 31, 33)))
QUAYMARK_COLOR(QuaymarkThemeColors, contentBackground, adaptive(S::windowBackground(), C::srgb(35, 35, 37)))
QUAYMARK_COLOR(QuaymarkThemeColors, sidebarBackground, adaptive(primary().opacity(0.022), C::srgb(38, 38, 40)))
QUAYMARK_COLOR(QuaymarkThemeColors, titleBarBackground, adaptive(primary().opacity(0.018), C::srgb(38, 38, 40)))
QUAYMARK_COLOR(QuaymarkThemeColors, cardBackground, adaptive(S::controlBackground().opacity(0.72), C::srgb(44, 44, 46)))
QUAYMARK_COLOR(QuaymarkThemeColors, elevatedBackground, adaptive(S::controlBackground().opacity(0.95), C::srgb(52, 52, 54)))
QUAYMARK_COLOR(QuaymarkThemeColors, menuBackground, adaptive(S::textBackground(), C::srgb(52, 52, 54)))
QUAYMARK_COLOR(QuaymarkThemeColors, popupBackground, adaptive(S::windowBackground(), C::srgb(52, 52, 54)))
QUAYMARK_COLOR(QuaymarkThemeColors, textPanelBackground, adaptive(S::textBackground().opacity(0.72), C::srgb(44, 44, 46)))
QUAYMARK_COLOR(QuaymarkThemeColors, sliderMarker, adaptive(S::windowBackground(), C::srgb(44, 44, 46)))
QUAYMARK_COLOR(QuaymarkThemeColors, contentWell, adaptive(white(0.35), white(0.025)))
QUAYMARK_COLOR(QuaymarkThemeColors, primaryText, adaptive(primary(), C::srgb(245, 245, 247)))
QUAYMARK_COLOR(QuaymarkThemeColors, secondaryText, adaptive(secondary(), C::srgb(190, 190, 195)))
QUAYMARK_COLOR(QuaymarkThemeColors, tertiaryText, adaptive(S::tertiaryLabel(), C::srgb(160, 160, 165)))
QUAYMARK_COLOR(QuaymarkThemeColors, contentIcon, adaptive(primary().opacity(0.64), C::srgb(190, 190, 195)))
QUAYMARK_COLOR(QuaymarkThemeColors, border, adaptive(primary().opacity(0.075), C::srgb(90, 90, 94)))
QUAYMARK_COLOR(QuaymarkThemeColors, menuBorder, adaptive(primary().opacity(0.12), C::srgb(122, 122, 127)))
QUAYMARK_COLOR(QuaymarkThemeColors, controlBorder, adaptive(primary().opacity(0.13), C::srgb(122, 122, 127)))
QUAYMARK_COLOR(QuaymarkThemeColors, inputBorder, adaptive(S::separator().opacity(0.75), C::srgb(122, 122, 127)))
QUAYMARK_COLOR(QuaymarkThemeColors, strongBorder, adaptive(clear(), C::srgb(122, 122, 127)))
QUAYMARK_COLOR(QuaymarkThemeColors, dividerOverlay, adaptive(clear(), C::srgb(58, 58, 60)))
QUAYMARK_COLOR(QuaymarkThemeColors, controlAccent, S::controlAccent())
QUAYMARK_COLOR(QuaymarkThemeColors, selectionFill, adaptive(controlAccent().opacity(0.12), controlAccent().opacity(0.22)))
QUAYMARK_COLOR(QuaymarkThemeColors, selectionBorder, controlAccent())
QUAYMARK_COLOR(QuaymarkThemeColors, primaryButtonFill, controlAccent())
QUAYMARK_COLOR(QuaymarkThemeColors, primaryButtonText, white())
QUAYMARK_COLOR(QuaymarkThemeColors, accentLink, adaptive(lightLinkNSColor(), darkLinkNSColor()))
QUAYMARK_COLOR(QuaymarkThemeColors, selectionText, accentLink())
QUAYMARK_COLOR(QuaymarkThemeColors, webToolbarBackground, adaptive(white(0.55), white(0.08)))
QUAYMARK_COLOR(QuaymarkThemeColors, webAddressBackground, adaptive(black(0.055), white(0.10)))
QUAYMARK_COLOR(QuaymarkThemeColors, webToolbarDivider, adaptive(black(0.10), black(0.35)))
QUAYMARK_COLOR(QuaymarkThemeColors, webPagePlaceholderBackground, adaptive(white(0.35), black(0.14)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerCardBackground, adaptive(clear(), white(0.04)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerStackMiddleBackground, adaptive(black(0.022), black(0.08)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerStackBackBackground, adaptive(black(0.045), black(0.16)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerBorder, adaptive(black(0.06), white(0.18)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerDivider, adaptive(black(0.06), white(0.10)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerButtonBackground, adaptive(white(0.20), white(0.12)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerButtonBorder, adaptive(black(0.07), white(0.10)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerButtonShadow, adaptive(black(0.09), clear()))
QUAYMARK_COLOR(QuaymarkThemeColors, playerButtonIcon, adaptive(black(0.86), C::srgb(245, 245, 247, 0.88)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerProgressActive, adaptive(black(0.28), C::srgb(245, 245, 247, 0.44)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerProgressInactive, adaptive(black(0.16), C::srgb(245, 245, 247, 0.20)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerPrimaryText, adaptive(black(0.78), C::srgb(245, 245, 247, 0.92)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerPlaybackAccent, adaptive(black(0.96), C::srgb(245, 245, 247, 0.96)))
QUAYMARK_COLOR(QuaymarkThemeColors, playerEmptyArtworkBackground, adaptive(black(0.045), white(0.08)))
QUAYMARK_COLOR(QuaymarkThemeColors, panelSecondaryText, C::adaptive(black(0.64), white(0.64), black(0.80), white(0.80)))
QUAYMARK_COLOR(QuaymarkThemeColors, panelTertiaryText, C::adaptive(black(0.56), white(0.56), black(0.72), white(0.72)))
QUAYMARK_COLOR(QuaymarkThemeColors, divedProjectIcon, panelSecondaryText())
QUAYMARK_COLOR(QuaymarkThemeColors, divedProjectTitle, panelSecondaryText())
QUAYMARK_COLOR(QuaymarkThemeColors, divedThreadTime, panelTertiaryText())
QUAYMARK_COLOR(QuaymarkThemeColors, divedUnreadDot, controlAccent())
QUAYMARK_COLOR(QuaymarkThemeColors, drawerCategoryTitle, primary())
QUAYMARK_COLOR(QuaymarkThemeColors, drawerItemTitle, primary())
QUAYMARK_COLOR(QuaymarkThemeColors, listBackdropWash, adaptive(gray(0.92, 0.25), C::srgb(28, 28, 30, 0.18)))
QUAYMARK_COLOR(QuaymarkThemeColors, currentItemCard, adaptive(gray(1.0, 0.92), gray(1.0, 0.13)))
QUAYMARK_COLOR(QuaymarkThemeColors, mutedSelectionText,
               adaptive(S::controlAccent().blended(0.3, black()), darkLinkNSColor().blended(0.3, gray(0.75, 1.0))))

QUAYMARK_COLOR(QuaymarkThemeColors, controlAccentNSColor, S::controlAccent())
QUAYMARK_COLOR(QuaymarkThemeColors, darkLinkNSColor, S::controlAccent().blended(0.22, white()))
QUAYMARK_COLOR(QuaymarkThemeColors, lightLinkNSColor, S::controlAccent().blended(0.15, black()))
QUAYMARK_COLOR(QuaymarkThemeColors, accentLinkNSColor, adaptive(lightLinkNSColor(), darkLinkNSColor()))
QUAYMARK_COLOR(QuaymarkThemeColors, selectionTextNSColor, accentLinkNSColor())
QUAYMARK_COLOR(QuaymarkThemeColors, selectionFillNSColor,
               adaptive(S::controlAccent().opacity(0.12), S::controlAccent().opacity(0.22)))
QUAYMARK_COLOR(QuaymarkThemeColors, menuBackgroundNSColor, adaptive(S::textBackground(), C::srgb(52, 52, 54)))
QUAYMARK_COLOR(QuaymarkThemeColors, drawerCategoryTitleNSColor, S::label())

#undef QUAYMARK_COLOR

} // namespace quaymark
