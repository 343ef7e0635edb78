#include "Views/Panel/List/DivedRunningIndicator.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"

#include <QHash>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quaymark {

// The one frame timer of the rings turning on a scheduler: it runs while at least one turns.
class BusySpinnerFrames {
public:
    static void add(BusySpinnerView* spinner)
    {
        Entry& entry = entries()[&spinner->m_scheduler];
        if (entry.spinners.contains(spinner))
            return;
        entry.spinners.append(spinner);
        if (!entry.timer) {
            Scheduler* scheduler = &spinner->m_scheduler;
            entry.timer = scheduler->every(BusySpinnerView::kFrameInterval, nullptr, [scheduler] { tick(scheduler); });
        }
    }
    static void remove(BusySpinnerView* spinner)
    {
        auto found = entries().find(&spinner->m_scheduler);
        if (found == entries().end())
            return;
        found->spinners.removeOne(spinner);
        if (!found->spinners.isEmpty())
            return;
        if (found->timer)
            spinner->m_scheduler.cancel(found->timer);
        entries().erase(found);
    }

private:
    struct Entry {
        quint64 timer = 0;
        QList<BusySpinnerView*> spinners;
    };
    static QHash<Scheduler*, Entry>& entries()
    {
        static QHash<Scheduler*, Entry> all;
        return all;
    }
    static void tick(Scheduler* scheduler)
    {
        const auto found = entries().constFind(scheduler);
        if (found == entries().cend())
            return;
        const Duration now = scheduler->clock().monotonic();
        // A repaint never adds or removes a ring, but a copy keeps the walk safe regardless.
        const QList<BusySpinnerView*> spinners = found->spinners;
        for (BusySpinnerView* spinner : spinners)
            spinner->frame(now);
    }
};

namespace dived_running_indicator_detail {
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// What a ring image is drawn for.
struct RingKey {
    QSize size;
    qreal ratio = 1;
    QRgb track = 0;
    QRgb arc = 0;
    bool operator==(const RingKey&) const = default;
};

size_t qHash(const RingKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.track, key.arc);
}
} // namespace dived_running_indicator_detail

// The ring at each step of the turn, drawn once for each size, scale and pair of colours and
// shared by every spinner of the program: a row made anew (its spinner with it) draws nothing.
class BusySpinnerRings {
public:
    using Key = dived_running_indicator_detail::RingKey;

    static const QImage& image(const Key& key, int step)
    {
        static const QImage none;
        if (key.size.isEmpty() || BusySpinnerView::ringRect(QSizeF(key.size)).width() <= 0 || step < 0
            || step >= BusySpinnerView::kFrameSteps)
            return none;
        auto found = sets().find(key);
        if (found == sets().end()) {
            // A few sizes and colour pairs are in use at once; a theme change leaves old ones.
            if (sets().size() >= kMaximumSets)
                sets().clear();
            found = sets().emplace(key);
        }
        QImage& image = (*found)[step];
        if (image.isNull())
            image = draw(key, step);
        return image;
    }
    static int drawings() { return counter(); }

private:
    static constexpr qsizetype kMaximumSets = 8;
    using Set = std::array<QImage, BusySpinnerView::kFrameSteps>;

    static QHash<Key, Set>& sets()
    {
        static QHash<Key, Set> all;
        return all;
    }
    static int& counter()
    {
        static int drawn = 0;
        return drawn;
    }
    static QImage draw(const Key& key, int step)
    {
        ++counter();
        QImage image(key.size * key.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(key.ratio);
        image.fill(Qt::transparent);
        const QRectF ring = BusySpinnerView::ringRect(QSizeF(key.size));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen trackPen(QColor::fromRgba(key.track), BusySpinnerView::kTrackLineWidth);
        trackPen.setCapStyle(Qt::RoundCap);
        painter.setPen(trackPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        // The arc starts at the ring's trailing point and runs anticlockwise; the whole turns
        // anticlockwise about the centre.
        painter.translate(ring.center());
        painter.rotate(-360.0 * step / BusySpinnerView::kFrameSteps);
        painter.translate(-ring.center());
        QPainterPath arc;
        arc.arcMoveTo(ring, 0);
        arc.arcTo(ring, 0, BusySpinnerView::kArcEnd * 360);
        QPainterPathStroker stroker;
        stroker.setWidth(BusySpinnerView::kArcLineWidth);
        stroker.setCapStyle(Qt::RoundCap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(key.arc));
        painter.drawPath(stroker.createStroke(arc));
        return image;
    }
};

BusySpinnerView::BusySpinnerView(Scheduler& scheduler, bool forcesDarkAppearance, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_forcesDarkAppearance(forcesDarkAppearance)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QuaymarkThemeBinding::repaintOnChange(this);
}

BusySpinnerView::~BusySpinnerView()
{
    stopAnimating();
}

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
    if (m_turning)
        return;
    m_turning = true;
    m_startedAt = m_scheduler.clock().monotonic();
    m_angle = 0;
    update();
    BusySpinnerFrames::add(this);
}

void BusySpinnerView::stopAnimating()
{
    if (!m_turning)
        return;
    m_turning = false;
    m_waitsToShow = false;
    BusySpinnerFrames::remove(this);
}

int BusySpinnerView::stepOf(double angle)
{
    // Half-way between two steps (a ring that started half a frame off the shared timer's beat
    // meets one at every frame) takes the later one: the angle's rounding would give either, and
    // the ring would show a step twice and then skip one.
    constexpr double halfWayBias = 1e-9;
    const int step = int(std::floor(angle / (2 * std::numbers::pi) * kFrameSteps + 0.5 + halfWayBias));
    return ((step % kFrameSteps) + kFrameSteps) % kFrameSteps;
}

double BusySpinnerView::angleAt(Duration now) const
{
    const double turn = std::chrono::duration<double>(now - m_startedAt).count() / kTurnSeconds;
    return 2 * std::numbers::pi * (turn - std::floor(turn));
}

void BusySpinnerView::frame(Duration now)
{
    m_angle = angleAt(now);
    const int step = stepOf(m_angle);
    if (step == m_shownStep)
        return;
    switch (m_direct.paint(step, [this](QPainter& painter) { paintRing(painter, false); })) {
    case BackingStoreFrame::Result::drawn:
        // A frame kept from an earlier turn is put in without being drawn again.
        m_shownStep = step;
        return;
    case BackingStoreFrame::Result::outOfSight:
        // No frames while out of sight: the regular paint that shows it again brings them back.
        BusySpinnerFrames::remove(this);
        m_waitsToShow = true;
        return;
    case BackingStoreFrame::Result::repaint:
        update();
        return;
    }
}

void BusySpinnerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startAnimating();
}

void BusySpinnerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopAnimating();
    m_angle = 0;
    m_shownStep = -1;
    m_direct.invalidate();
}

void BusySpinnerView::paintEvent(QPaintEvent* event)
{
    if (m_waitsToShow && m_turning) {
        m_waitsToShow = false;
        BusySpinnerFrames::add(this);
        m_angle = angleAt(m_scheduler.clock().monotonic());
    }
    QPainter painter(this);
    m_direct.capture(painter, *event);
    paintRing(painter, true);
}

void BusySpinnerView::paintRing(QPainter& painter, bool resolveColours)
{
    const int step = stepOf(m_angle);
    m_shownStep = step;
    const QImage& image = ringImage(step, painter.device() ? painter.device()->devicePixelRatioF() : 1.0, resolveColours);
    if (!image.isNull())
        painter.drawImage(QPointF(0, 0), image);
}

const QImage& BusySpinnerView::ringImage(int step, qreal ratio, bool resolveColours)
{
    // A change of theme repaints the ring the regular way, which looks the colours up again.
    if (resolveColours || m_ringRatio == 0) {
        const QuaymarkColorEnvironment colors = environment();
        m_ringTrack = trackColor(colors).rgba();
        m_ringArc = arcColor(colors).rgba();
    }
    m_ringSize = size();
    m_ringRatio = ratio;
    return BusySpinnerRings::image(dived_running_indicator_detail::RingKey{m_ringSize, ratio, m_ringTrack, m_ringArc}, step);
}

int BusySpinnerView::ringDrawings()
{
    return BusySpinnerRings::drawings();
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
