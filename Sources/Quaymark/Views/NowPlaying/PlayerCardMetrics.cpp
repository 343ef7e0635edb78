#include "Views/NowPlaying/PlayerCardMetrics.hpp"

#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
double clamp(double x, double low, double high)
{
    return std::clamp(x, low, high);
}
} // namespace

double PlayerCardMetrics::verticalInset() const { return clamp(width * 0.025, 9, 10); }
double PlayerCardMetrics::horizontalInset() const { return clamp(width * 0.04, 12, 16); }
double PlayerCardMetrics::artworkSize() const { return clamp(width * 0.195, 48, 72); }
double PlayerCardMetrics::artworkCornerRadius() const { return clamp(artworkSize() * 0.16, 9, 12); }
double PlayerCardMetrics::placeholderIconSize() const { return clamp(artworkSize() * 0.24, 16, 22) + 2; }
double PlayerCardMetrics::contentSpacing() const { return clamp(width * 0.035, 12, 14); }
double PlayerCardMetrics::progressRowSpacing() const { return clamp(width * 0.012, 4, 8); }
double PlayerCardMetrics::emptyStripHeight() const { return clamp(width * 0.135, 32, 46); }
double PlayerCardMetrics::primaryButtonSize() const { return clamp(width * 0.07, 24, 30); }
double PlayerCardMetrics::primaryIconSize() const { return clamp(primaryButtonSize() * 0.42, 10, 12); }
double PlayerCardMetrics::titleFontSize() const { return clamp(std::max(width * 0.047, panelFontSize), 12, 15); }
double PlayerCardMetrics::subtitleFontSize() const { return clamp(std::max(width * 0.034, panelFontSize - 2), 10, 11); }
double PlayerCardMetrics::timeFontSize() const { return clamp(std::max(width * 0.03, panelFontSize - 3), 9, 10); }
double PlayerCardMetrics::stackIndicatorReserve() const { return timeFontSize() + 4; }

double PlayerCardMetrics::timeLineHeight() const
{
    const QFontMetricsF metrics(QuaymarkFont::system(timeFontSize()));
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

double PlayerCardMetrics::expandedControlsHeight() const { return std::max(timeLineHeight(), 12.0) + 10 + 10 + 24; }

double PlayerCardMetrics::cardHeight() const
{
    const double collapsed = verticalInset() + artworkSize() + verticalInset();
    return isExpanded ? collapsed + expandedControlsHeight() : collapsed;
}

double PlayerCardMetrics::emptyCardHeight() const { return verticalInset() + emptyStripHeight() + verticalInset(); }

double PlayerCardMetrics::primaryButtonReservedWidth() const
{
    return clamp((width - 260) * 0.08, 0, 10) + contentSpacing() + primaryButtonSize();
}

void optionalHelp(QWidget* widget, const std::optional<QString>& text)
{
    if (!widget)
        return;
    QuaymarkTipAnchor* anchor = QuaymarkTipAnchor::of(widget);
    if (!text || text->isEmpty()) {
        // An anchor given earlier falls silent; none is added.
        if (anchor)
            anchor->setTextProvider([] { return QString(); });
        return;
    }
    if (anchor)
        anchor->setTextProvider([value = *text] { return value; });
    else
        quaymarkTip(widget, *text);
}

} // namespace quaymark
