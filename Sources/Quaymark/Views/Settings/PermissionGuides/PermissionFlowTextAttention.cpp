#include "Views/Settings/PermissionGuides/PermissionFlowTextAttention.hpp"

#include "Foundation/TimingCurve.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/WindowVisibilityProbe.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"

#include <QGraphicsEffect>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace quaymark {

namespace {

Scheduler& attentionScheduler()
{
    static QtScheduler* scheduler = new QtScheduler();
    return *scheduler;
}

} // namespace

// Draws the text at the pulse's opacity and, while the band shows, the band through the glyphs.
class PermissionFlowTextAttention::Effect final : public QGraphicsEffect {
public:
    Effect(PermissionFlowTextAttention& owner, QObject* parent)
        : QGraphicsEffect(parent)
        , m_owner(owner)
    {
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        if (source.isNull())
            return;
        const Frame frame = m_owner.frame();
        const bool still = m_owner.showsStaticMark();
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setOpacity(painter->opacity() * (still ? 1.0 : frame.contentOpacity()));
        painter->drawPixmap(offset, source);
        if (m_owner.showsBand()) {
            const double w = source.width();
            const double h = source.height();
            const double band = bandWidth(w / source.devicePixelRatio()) * source.devicePixelRatio();
            const double centre = w / 2 + (still ? 0.0 : frame.pulsePosition) * w;
            QImage glow(source.size(), QImage::Format_ARGB32_Premultiplied);
            glow.fill(Qt::transparent);
            {
                QPainter p(&glow);
                QLinearGradient gradient(centre - band / 2, 0, centre + band / 2, 0);
                QColor light = QuaymarkThemeColors::selectionText().resolve();
                light.setAlphaF(0.95);
                QColor clear = light;
                clear.setAlpha(0);
                gradient.setColorAt(0, clear);
                gradient.setColorAt(0.5, light);
                gradient.setColorAt(1, clear);
                p.fillRect(QRectF(centre - band / 2, 0, band, h), gradient);
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.drawPixmap(0, 0, source);
            }
            painter->setOpacity(1);
            painter->drawImage(offset, glow);
        }
        painter->restore();
    }

private:
    PermissionFlowTextAttention& m_owner;
};

PermissionFlowTextAttention::Frame PermissionFlowTextAttention::frameAt(Duration elapsed)
{
    const auto ease = TimingCurve::easeInOut();
    const qint64 ms = std::max<qint64>(0, elapsed.count());
    const double sweep = double(ms % sweepPeriod.count()) / double(sweepPeriod.count());
    const qint64 half = ms / brightnessPeriod.count();
    const double within = double(ms % brightnessPeriod.count()) / double(brightnessPeriod.count());
    const double rise = half % 2 == 0 ? within : 1.0 - within;
    Frame frame;
    frame.pulsePosition = restingPosition + (sweepEndPosition - restingPosition) * ease.value(sweep);
    frame.brightness = ease.value(rise);
    return frame;
}

double PermissionFlowTextAttention::bandWidth(double width)
{
    return std::max(width * 0.42, 18.0);
}

PermissionFlowTextAttention::PermissionFlowTextAttention(QWidget* text, Scheduler* scheduler)
    : QObject(text)
    , m_text(text)
    , m_scheduler(scheduler ? scheduler : &attentionScheduler())
    , m_probe(new WindowVisibilityProbe(text))
{
    setObjectName(QStringLiteral("permissionFlowTextAttention"));
    m_effect = new Effect(*this, text);
    text->setGraphicsEffect(m_effect);
    connect(m_probe, &WindowVisibilityProbe::visibilityChanged, this, [this](bool) { refresh(); });
}

PermissionFlowTextAttention* PermissionFlowTextAttention::apply(QWidget* text, Scheduler* scheduler)
{
    if (!text)
        return nullptr;
    if (auto* existing = of(text))
        return existing;
    auto* attention = new PermissionFlowTextAttention(text, scheduler);
    attention->refresh();
    return attention;
}

PermissionFlowTextAttention* PermissionFlowTextAttention::of(const QWidget* text)
{
    return text ? text->findChild<PermissionFlowTextAttention*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void PermissionFlowTextAttention::refreshAll(QWidget* root)
{
    if (!root)
        return;
    for (auto* attention : root->findChildren<PermissionFlowTextAttention*>())
        attention->refresh();
}

void PermissionFlowTextAttention::refresh()
{
    if (!m_text)
        return;
    m_needsAttention = PermissionFlowHighlight::needsAttention(m_text);
    m_windowVisible = m_probe->isVisible();
    const bool wanted = m_needsAttention && m_windowVisible;
    const bool reduced = QuaymarkMotion::reduceMotion();
    m_static = m_needsAttention && reduced;
    if (wanted && !reduced) {
        if (!isPulsing())
            start();
    } else
        stop();
    if (m_effect)
        m_effect->update();
}

void PermissionFlowTextAttention::start()
{
    m_startedAt = m_scheduler->clock().monotonic();
    m_frame = frameAt(Duration(0));
    m_frames = ScheduledTask(m_scheduler, m_scheduler->every(frameInterval, this, [this] { tick(); }));
}

void PermissionFlowTextAttention::stop()
{
    m_frames.cancel();
    m_frame = Frame{};
}

void PermissionFlowTextAttention::tick()
{
    if (QuaymarkMotion::reduceMotion()) {
        refresh();
        return;
    }
    m_frame = frameAt(m_scheduler->clock().monotonic() - m_startedAt);
    if (m_effect)
        m_effect->update();
}

} // namespace quaymark
