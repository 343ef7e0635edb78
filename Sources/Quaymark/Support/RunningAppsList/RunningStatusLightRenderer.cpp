#include "Support/RunningAppsList/RunningStatusLightRenderer.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace running_status_light_detail {
QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}
} // namespace running_status_light_detail

QColor RunningStatusLightRenderer::runningColor()
{
    return QColor::fromRgbF(32 / 255.0, 185 / 255.0, 71 / 255.0, 0.85);
}

QColor RunningStatusLightRenderer::disconnectedColor(const QuaymarkColorEnvironment& environment)
{
    // The desktop's red in its light and dark forms.
    return environment.dark ? QColor::fromRgbF(1, 69 / 255.0, 58 / 255.0, 0.85) : QColor::fromRgbF(1, 59 / 255.0, 48 / 255.0, 0.85);
}

QColor RunningStatusLightRenderer::autoQuitFillColor()
{
    return QColor::fromRgbF(0.4, 205 / 255.0, 124 / 255.0, 0.75);
}

const QuaymarkThemeColor& RunningStatusLightRenderer::autoQuitBorderColor()
{
    static const QuaymarkThemeColor color = QuaymarkThemeColor::adaptive(QuaymarkThemeColor::srgb(28, 168, 64, 0.78),
                                                                         QuaymarkThemeColor::srgb(52, 211, 153, 0.78));
    return color;
}

double RunningStatusLightRenderer::clampedFraction(double fraction)
{
    if (!(fraction >= 0))
        return 0; // negative or not a number
    return std::min(fraction, 1.0);
}

void RunningStatusLightRenderer::draw(QPainter& painter, const RunningStatusLightState& state, const QRectF& rect)
{
    draw(painter, state, rect, QuaymarkAppearance::currentEnvironment());
}

void RunningStatusLightRenderer::draw(QPainter& painter, const RunningStatusLightState& state, const QRectF& rect,
                                      const QuaymarkColorEnvironment& environment)
{
    using running_status_light_detail::capsule;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    switch (state.kind) {
    case RunningStatusLightState::Kind::running:
        painter.fillPath(capsule(rect), runningColor());
        break;
    case RunningStatusLightState::Kind::dot: {
        const double r = rect.height() / 2;
        painter.setBrush(QuaymarkSystemColors::secondaryLabel().resolve(environment));
        painter.drawEllipse(rect.center(), r, r);
        break;
    }
    case RunningStatusLightState::Kind::disconnected:
        painter.fillPath(capsule(rect), disconnectedColor(environment));
        break;
    case RunningStatusLightState::Kind::autoQuit: {
        const QRectF outline = rect.adjusted(0.3, 0.3, -0.3, -0.3);
        const QRectF fillArea = rect.adjusted(0.6, 0.6, -0.6, -0.6);
        const double g = clampedFraction(state.autoQuitFraction);
        if (g > 0 && fillArea.width() > 0 && fillArea.height() > 0) {
            painter.save();
            painter.setClipPath(capsule(fillArea));
            painter.fillRect(QRectF(fillArea.left(), fillArea.top(), g * fillArea.width(), fillArea.height()),
                             autoQuitFillColor());
            painter.restore();
        }
        QPen pen(autoQuitBorderColor().resolve(environment), 0.6);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule(outline));
        break;
    }
    }
    painter.restore();
}

} // namespace quaymark
