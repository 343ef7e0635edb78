#include "Views/NowPlaying/PlayerEqualizerBars.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Widgets/WindowVisibilityProbe.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quaymark {

namespace {
const QColor kEqualizerPink(255, 45, 85);

double equalizerEase(double t)
{
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}
} // namespace

PlayerEqualizerBars::PlayerEqualizerBars(QWidget* parent)
    : QWidget(parent)
    , m_probe(new WindowVisibilityProbe(this))
{
    setObjectName(QStringLiteral("playerEqualizerBars"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    setAccessibleName(QuaymarkL10n::string(QStringLiteral("player.playing"), QStringLiteral("Playing")));
    m_frames.setInterval(33);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(m_probe, &WindowVisibilityProbe::visibilityChanged, this, &PlayerEqualizerBars::setWindowVisible);
}

QSize PlayerEqualizerBars::sizeHint() const
{
    return QSize(int(std::ceil(3 * barWidth + 2 * barSpacing)), int(barHeight));
}

void PlayerEqualizerBars::setWindowVisible(bool visible)
{
    if (m_isWindowVisible == visible)
        return;
    m_isWindowVisible = visible;
    m_isAnimating = visible;
    if (visible) {
        m_started.start();
        m_frames.start();
    } else {
        // No fall: the bars rest at once.
        m_frames.stop();
    }
    update();
}

double PlayerEqualizerBars::barScale(int index, double seconds, bool animating)
{
    const double local = seconds - index * phaseStepSeconds;
    if (!animating || local <= 0)
        return restScale;
    // Up over one half period, down over the next, again and again.
    const double phase = std::fmod(local, 2 * halfPeriodSeconds) / halfPeriodSeconds;
    const double rise = phase <= 1 ? equalizerEase(phase) : equalizerEase(2 - phase);
    return restScale + (1 - restScale) * rise;
}

void PlayerEqualizerBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double seconds = m_isAnimating && m_started.isValid() ? m_started.elapsed() / 1000.0 : 0;
    for (int i = 0; i < 3; ++i) {
        const double h = barHeight * barScale(i, seconds, m_isAnimating);
        const QRectF bar(i * (barWidth + barSpacing), height() - h, barWidth, h);
        QPainterPath path;
        path.addRoundedRect(bar, barWidth / 2, barWidth / 2);
        painter.fillPath(path, kEqualizerPink);
    }
}

} // namespace quaymark
