#include "Views/Panel/List/DivedRunningIndicator.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"

#include <QPainter>
#include <QPointer>
#include <QShowEvent>

#include <algorithm>
#include <numbers>

namespace quaymark {

namespace dived_running_indicator_detail {
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}
} // namespace dived_running_indicator_detail

BusySpinnerView::BusySpinnerView(Scheduler& scheduler, bool forcesDarkAppearance, QWidget* parent)
    : QWidget(parent)
    , m_forcesDarkAppearance(forcesDarkAppearance)
    , m_turn(scheduler, [] { return true; })
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setFrameInterval(kFrameInterval);
    QuaymarkThemeBinding::repaintOnChange(this);
}

BusySpinnerView::~BusySpinnerView() = default;

QRectF BusySpinnerView::ringRect(const QSizeF& bounds)
{
    const double side = std::min(bounds.width(), bounds.height());
    const double w = kArcLineWidth;
    return QRectF((bounds.width() - side) / 2 + w / 2, (bounds.height() - side) / 2 + w / 2, side - w, side - w);
}

QuaymarkColorEnvironment BusySpinnerView::environment() const
{
    QuaymarkColorEnvironment environment = QuaymarkAppearance::currentEnvironment();
    if (m_forcesDarkAppearance)
        environment.dark = true;
    return environment;
}

QColor BusySpinnerView::trackColor(const QuaymarkColorEnvironment& environment)
{
    return dived_running_indicator_detail::withAlpha(QuaymarkSystemColors::tertiaryLabel().resolve(environment), 0.12);
}

QColor BusySpinnerView::arcColor(const QuaymarkColorEnvironment& environment)
{
    return dived_running_indicator_detail::withAlpha(QuaymarkSystemColors::secondaryLabel().resolve(environment), 0.62);
}

void BusySpinnerView::startAnimating()
{
    if (m_turn.isAnimating())
        return;
    m_turn.setValue(0);
    turnOnce();
}

void BusySpinnerView::turnOnce()
{
    QPointer<BusySpinnerView> self(this);
    m_turn.animate(
        2 * std::numbers::pi, AnimationTiming::curve(kTurnSeconds, TimingCurve::linear()),
        [self](double) {
            if (self)
                self->update();
        },
        [self](Animator::Generation) {
            // One turn ends where the next begins: the ring keeps turning at the same pace.
            if (!self)
                return;
            self->m_turn.setValue(0);
            self->turnOnce();
        });
}

void BusySpinnerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startAnimating();
}

void BusySpinnerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
    m_turn.setValue(0);
}

void BusySpinnerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QuaymarkColorEnvironment colors = environment();
    const QRectF ring = ringRect(QSizeF(size()));
    if (ring.width() <= 0)
        return;
    QPen track(trackColor(colors), kTrackLineWidth);
    track.setCapStyle(Qt::RoundCap);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    // The arc starts at the ring's trailing point and runs anticlockwise; the whole turns
    // anticlockwise about the centre.
    painter.translate(ring.center());
    painter.rotate(-m_turn.value() * 180 / std::numbers::pi);
    painter.translate(-ring.center());
    QPen arc(arcColor(colors), kArcLineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(ring, 0, int(kArcEnd * 360 * 16));
}

DivedRunningIndicator::DivedRunningIndicator(Scheduler& scheduler, bool onDarkPlate, QWidget* parent)
    : QWidget(parent)
    , m_onDarkPlate(onDarkPlate)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_spinner = new BusySpinnerView(scheduler, onDarkPlate, this);
    if (onDarkPlate) {
        setFixedSize(kPlateSide, kPlateSide);
        const int inset = (kPlateSide - kPlateRingSide) / 2;
        m_spinner->setGeometry(inset, inset, kPlateRingSide, kPlateRingSide);
    } else {
        setFixedSize(kPlainRingSide, kPlainRingSide);
        m_spinner->setGeometry(0, 0, kPlainRingSide, kPlainRingSide);
    }
}

void DivedRunningIndicator::paintEvent(QPaintEvent*)
{
    if (!m_onDarkPlate)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kPlateOpacity));
    painter.drawEllipse(QRectF(rect()));
}

} // namespace quaymark
