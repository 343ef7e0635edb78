#include "Views/Panel/List/PanelRowRemovalTransition.hpp"

#include "Foundation/TimingCurve.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
PanelRowRemovalTransition* rowRemovalInstalled = nullptr;

// Halves away from zero, as the pixel alignment wants.
double rowRemovalRound(double value)
{
    return std::round(value);
}

// What of the document shows in the clip view, in the document's coordinates (top-down).
QRectF rowRemovalVisibleRect(const QScrollArea* scrollView)
{
    const QWidget* document = scrollView ? scrollView->widget() : nullptr;
    const QWidget* clip = scrollView ? scrollView->viewport() : nullptr;
    if (!document || !clip)
        return {};
    return QRectF(QRect(-document->pos(), clip->size()) & document->rect());
}

// The band of `image` from `y0` over `height` points of an overlay `overlayHeight` points high,
// cut at whole pixels; none when the band is empty.
QPixmap rowRemovalBand(const QPixmap& image, double y0, double height, double overlayHeight)
{
    if (height <= 0 || image.isNull())
        return {};
    const double t = overlayHeight > 1 ? image.height() / overlayHeight : image.height();
    const QRect pixels(0, int(rowRemovalRound(y0 * t)), image.width(), int(rowRemovalRound(height * t)));
    QPixmap band = image.copy(pixels & image.rect());
    if (band.isNull())
        return {};
    if (t > 0)
        band.setDevicePixelRatio(t);
    return band;
}
} // namespace

PanelRowRemovalTransition::PanelRowRemovalTransition(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_clock(*m_environment.scheduler)
{
}

PanelRowRemovalTransition::~PanelRowRemovalTransition()
{
    if (rowRemovalInstalled == this)
        rowRemovalInstalled = nullptr;
    m_clock.stop();
    m_poll.cancel();
    delete m_overlay.data();
    m_hiddenClip.reveal();
}

PanelRowRemovalTransition& PanelRowRemovalTransition::shared()
{
    if (rowRemovalInstalled)
        return *rowRemovalInstalled;
    static QtScheduler* scheduler = new QtScheduler();
    static PanelRowRemovalTransition* fallback = new PanelRowRemovalTransition(Environment{scheduler, nullptr, nullptr, {}});
    return *fallback;
}

void PanelRowRemovalTransition::installShared(PanelRowRemovalTransition* transition)
{
    rowRemovalInstalled = transition;
}

bool PanelRowRemovalTransition::motionAllowed() const
{
    if (m_environment.motionAllowed)
        return m_environment.motionAllowed();
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

PanelRowRemovalTransition::Split PanelRowRemovalTransition::splitLine(double scale, double rowTop,
                                                                      std::optional<double> nextTop,
                                                                      std::optional<double> shift)
{
    const double s = std::isfinite(scale) && scale > 0 ? scale : 1;
    if (shift && *shift > 0.5 && nextTop) {
        const double split = rowRemovalRound(std::max(std::min(*nextTop - *shift, rowTop) - 3.5, 0.0) * s) / s;
        return {split, rowRemovalRound(s * *shift) / s};
    }
    return {rowRemovalRound(std::max(rowTop - 3.5, 0.0) * s) / s, 0};
}

void PanelRowRemovalTransition::run(const QString& rowID, const std::function<void()>& remove)
{
    const auto removeOnly = [&remove] {
        if (remove)
            remove();
    };
    finish();

    PanelPageTransition& pages = m_environment.pageTransition ? *m_environment.pageTransition : PanelPageTransition::shared();
    if (pages.blocksNewTransition())
        return removeOnly();

    TabRowFrameRegistry& rows = m_environment.rows ? *m_environment.rows : TabRowFrameRegistry::shared();
    QScrollArea* scrollView = pages.scrollView();
    QWidget* document = scrollView ? scrollView->widget() : nullptr;
    QWidget* rowView = rows.rowView(rowID);
    if (!scrollView || scrollView->window() == scrollView || !document || !rowView || !document->isAncestorOf(rowView)
        || !motionAllowed())
        return removeOnly();

    const QRectF visible = rowRemovalVisibleRect(scrollView);
    const QRectF row(rowView->mapTo(document, QPointF(0, 0)), QSizeF(rowView->size()));
    const std::optional<TabRowFrameRegistry::NextRow> next = rows.nextRow(row.bottom(), document);
    if (!(visible.top() < row.bottom() && row.top() < visible.bottom()) || visible.width() <= 0 || visible.height() <= 0)
        return removeOnly();
    const std::optional<QPixmap> oldImage = PanelPageTransition::capturePage(scrollView);
    if (!oldImage)
        return removeOnly();

    const quint64 generation = ++m_generation;
    m_isRunning = true;

    QWidget* clip = scrollView->viewport();
    auto* overlay = new SnapshotOverlay(scrollView);
    overlay->setObjectName(QStringLiteral("rowRemovalOverlay"));
    overlay->setGeometry(clip->geometry());
    const double overlayHeight = overlay->height();
    const double h = std::max(0.0, std::min(overlayHeight, visible.height()));
    overlay->setLayers({{rowRemovalBand(*oldImage, 0, h, overlayHeight), QPointF(), 1}});
    overlay->raise();
    m_overlay = overlay;
    m_hiddenClip.conceal(clip);

    removeOnly();
    if (generation != m_generation)
        return; // the removal itself ended or started a transition

    Settling settling;
    settling.generation = generation;
    settling.rowID = rowID;
    settling.document = document;
    settling.visible = visible;
    settling.row = row;
    if (next) {
        settling.nextID = next->rowID;
        settling.nextTop = next->top;
    }
    settling.oldImage = *oldImage;
    settling.startedAt = m_environment.scheduler->clock().monotonic();
    m_settling = std::move(settling);
    m_poll = ScheduledTask(m_environment.scheduler, m_environment.scheduler->every(settlePoll, this, [this] { poll(); }));
}

void PanelRowRemovalTransition::poll()
{
    if (!m_settling || m_settling->generation != m_generation) {
        m_poll.cancel();
        return;
    }
    Settling& settling = *m_settling;
    ++settling.tick;
    TabRowFrameRegistry& rows = m_environment.rows ? *m_environment.rows : TabRowFrameRegistry::shared();
    if (settling.stillShown) {
        const QWidget* view = rows.rows().value(settling.rowID).data();
        if (!view || !settling.document || !settling.document->isAncestorOf(view)) {
            settling.stillShown = false;
            settling.tickWhenGone = settling.tick;
        }
    }
    if (!settling.stillShown && settling.tick - settling.tickWhenGone >= 2) {
        m_poll.cancel();
        const Settling settled = std::move(*m_settling);
        m_settling.reset();
        PanelPageTransition& pages = m_environment.pageTransition ? *m_environment.pageTransition : PanelPageTransition::shared();
        QScrollArea* scrollView = pages.scrollView();
        const QRectF visible = rowRemovalVisibleRect(scrollView);
        // Scrolled meanwhile, or nothing to picture: the new state shows at once.
        if (!m_overlay || !settled.document || !scrollView || scrollView->widget() != settled.document
            || std::abs(visible.top() - settled.visible.top()) >= 0.5 || visible.width() <= 0 || visible.height() <= 0) {
            finish();
            return;
        }
        const std::optional<QPixmap> newImage = PanelPageTransition::capturePage(scrollView);
        if (!newImage) {
            finish();
            return;
        }
        animate(settled, *newImage);
        return;
    }
    if (m_environment.scheduler->clock().monotonic() - settling.startedAt > settleLimit)
        finish();
}

void PanelRowRemovalTransition::animate(const Settling& settling, const QPixmap& newImage)
{
    TabRowFrameRegistry& rows = m_environment.rows ? *m_environment.rows : TabRowFrameRegistry::shared();
    std::optional<double> shift;
    if (settling.nextID) {
        const QWidget* nextView = rows.rowView(*settling.nextID);
        if (nextView && settling.document->isAncestorOf(nextView))
            shift = settling.nextTop - nextView->mapTo(settling.document.data(), QPointF(0, 0)).y();
    }
    const std::optional<double> nextTop =
        settling.nextID ? std::optional<double>(settling.nextTop - settling.visible.top()) : std::nullopt;
    const double rowTop = settling.row.top() - settling.visible.top();
    const double viewportHeight = settling.visible.height();

    SnapshotOverlay* overlay = m_overlay;
    const double W = overlay->width();
    const double H = overlay->height();
    const double scale = settling.oldImage.height() / (viewportHeight > 1 ? viewportHeight : 1.0);
    const Split line = splitLine(scale, rowTop, nextTop, shift);
    const double split = line.split;
    const double m = line.shift;

    const double hT = std::max(0.0, std::min(H, split));
    const double hN = std::max(0.0, std::min(H - split, viewportHeight - split));
    SnapshotOverlay::Layer top{rowRemovalBand(settling.oldImage, 0, hT, H), QPointF(), 1};
    SnapshotOverlay::Layer fresh{rowRemovalBand(newImage, split, hN, H), QPointF(0, split + m), 1};
    QList<SnapshotOverlay::Layer> layers;
    int fading = 0;
    int rising = -1;
    double hO = 0;
    if (m > 0) {
        // The removed row, just below the split line, cut off from below as the new content rises.
        hO = std::max(0.0, std::min(H - split, m));
        SnapshotOverlay::Layer old{rowRemovalBand(settling.oldImage, split, hO, H), QPointF(0, split), 1,
                                   QRectF(0, split, W, hO)};
        layers = {top, old, fresh};
        fading = 1;
        rising = 2;
    } else {
        hO = hN;
        SnapshotOverlay::Layer old{rowRemovalBand(settling.oldImage, split, hO, H), QPointF(0, split), 1};
        layers = {top, fresh, old};
        fading = 2;
    }
    overlay->setLayers(std::move(layers));

    const double seconds = m > 0 ? collapseSeconds : fadeSeconds;
    const quint64 generation = settling.generation;
    const TimingCurve easing = TimingCurve::easeInOut();
    m_clock.setValue(0);
    m_clock.animate(
        1, AnimationTiming::curve(seconds),
        [this, seconds, easing, split, m, W, hO, fading, rising](double progress) {
            if (!m_overlay)
                return;
            const double elapsed = progress * seconds;
            m_overlay->setLayerOpacity(fading, 1 - std::clamp(elapsed / fadeSeconds, 0.0, 1.0));
            if (rising >= 0) {
                const double risen = m * easing.value(std::clamp(elapsed / collapseSeconds, 0.0, 1.0));
                m_overlay->setLayerOffset(rising, QPointF(0, split + m - risen));
                m_overlay->setLayerClip(fading, QRectF(0, split, W, std::max(0.0, hO - risen)));
            }
        },
        [this, generation](Animator::Generation) {
            if (generation == m_generation)
                finish();
        });
}

void PanelRowRemovalTransition::finish()
{
    ++m_generation;
    m_clock.stop();
    m_poll.cancel();
    m_settling.reset();
    const bool hadOverlay = m_overlay != nullptr;
    if (SnapshotOverlay* overlay = m_overlay) {
        m_overlay = nullptr;
        delete overlay;
    }
    m_hiddenClip.reveal();
    m_isRunning = false;
    if (hadOverlay)
        Q_EMIT finished();
}

} // namespace quaymark
