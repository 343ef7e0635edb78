#include "Views/Panel/PanelPageTransition.hpp"

#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QEvent>
#include <QScrollArea>

namespace quaymark {

namespace {
PanelPageTransition* pageTransitionInstalled = nullptr;

// The picture drawn over the whole overlay, stretched where the page was smaller.
QPixmap pageTransitionFitted(const QPixmap& picture, QSize size)
{
    const double ratio = picture.devicePixelRatio();
    if (picture.deviceIndependentSize().toSize() == size || size.isEmpty())
        return picture;
    QPixmap fitted = picture.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}
} // namespace

PanelPageTransition::PanelPageTransition(Scheduler& scheduler, const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_clock(clock ? *clock : scheduler.clock())
    , m_slide(scheduler)
{
}

PanelPageTransition::~PanelPageTransition()
{
    if (pageTransitionInstalled == this)
        pageTransitionInstalled = nullptr;
    m_slide.stop();
    delete m_overlay.data();
    m_hiddenClip.reveal();
}

PanelPageTransition& PanelPageTransition::shared()
{
    if (pageTransitionInstalled)
        return *pageTransitionInstalled;
    static QtScheduler* scheduler = new QtScheduler();
    static PanelPageTransition* fallback = new PanelPageTransition(*scheduler);
    return *fallback;
}

void PanelPageTransition::installShared(PanelPageTransition* transition)
{
    pageTransitionInstalled = transition;
}

void PanelPageTransition::setScrollView(QScrollArea* scrollView)
{
    m_scrollView = scrollView;
}

QScrollArea* PanelPageTransition::scrollView() const
{
    return m_scrollView;
}

SnapshotOverlay* PanelPageTransition::overlay() const
{
    return m_overlay;
}

bool PanelPageTransition::blocksNewTransition() const
{
    return m_overlay && m_startedAt && m_clock.monotonic() - *m_startedAt < reentryGuard;
}

std::optional<QPixmap> PanelPageTransition::capturePage(const QScrollArea* scrollView)
{
    if (!scrollView || scrollView->window() == scrollView)
        return std::nullopt;
    QWidget* document = scrollView->widget();
    const QWidget* clip = scrollView->viewport();
    if (!document || !clip)
        return std::nullopt;
    const QRect visible = QRect(-document->pos(), clip->size()) & document->rect();
    if (visible.width() <= 0 || visible.height() <= 0)
        return std::nullopt;
    QPixmap picture = document->grab(visible);
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

void PanelPageTransition::run(bool towardNext, std::function<void()> swap, std::function<void()> completion)
{
    if (blocksNewTransition())
        return;
    finish();

    const std::optional<QPixmap> oldPage = capturePage(m_scrollView);
    if (!oldPage) {
        if (swap)
            swap();
        if (completion)
            completion();
        return;
    }
    m_completion = std::move(completion);
    const quint64 generation = ++m_generation;
    m_startedAt = m_clock.monotonic();

    QWidget* clip = m_scrollView->viewport();
    auto* overlay = new SnapshotOverlay(m_scrollView);
    overlay->setObjectName(QStringLiteral("pageTransitionOverlay"));
    overlay->setGeometry(clip->geometry());
    overlay->setLayers({{pageTransitionFitted(*oldPage, clip->size()), QPointF(), 1}});
    overlay->raise();
    m_overlay = overlay;
    // Torn down with the list (the panel rebuilt its sections): the transition ends there.
    connect(overlay, &QObject::destroyed, this, [this, generation] {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation && m_completion)
                    finish();
            },
            Qt::QueuedConnection);
    });
    m_hiddenClip.conceal(clip);

    if (swap)
        swap();
    if (generation != m_generation)
        return; // the swap itself started or ended a transition

    // Wait for the new page: its layout passes show as resizes and layout requests of the
    // document; the model tells when every row is built; half a second at the most.
    m_waiting = Waiting{generation, m_scheduler.clock().monotonic(), towardNext, m_scrollView->widget()};
    if (QWidget* document = m_waiting->document)
        document->installEventFilter(this);
    m_earliestCheck = ScheduledTask(&m_scheduler, m_scheduler.after(minimumPageWait, this, [this] { checkNewPage(false); }));
    m_latestCheck = ScheduledTask(&m_scheduler, m_scheduler.after(pageWaitLimit, this, [this] { checkNewPage(true); }));
}

void PanelPageTransition::pageMayBeReady()
{
    if (m_waiting)
        checkNewPage(false);
}

bool PanelPageTransition::eventFilter(QObject* watched, QEvent* event)
{
    if (m_waiting && watched == m_waiting->document
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // Looked at once the document has handled the event.
        const quint64 generation = m_waiting->generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (m_waiting && m_waiting->generation == generation)
                    checkNewPage(false);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool PanelPageTransition::newPageReady() const
{
    if (m_pageComplete && m_pageComplete())
        return true;
    const QWidget* document = m_scrollView ? m_scrollView->widget() : nullptr;
    const QWidget* clip = m_scrollView ? m_scrollView->viewport() : nullptr;
    if (!document || !clip)
        return false;
    // The new page reaches down to the bottom of the visible area.
    const int visibleBottom = -document->y() + clip->height();
    return document->height() >= visibleBottom - 1;
}

void PanelPageTransition::checkNewPage(bool limitReached)
{
    if (!m_waiting || m_waiting->generation != m_generation || !m_overlay)
        return;
    if (!limitReached) {
        if (m_scheduler.clock().monotonic() - m_waiting->since < minimumPageWait || !newPageReady())
            return;
    }
    const Waiting waiting = *m_waiting;
    m_waiting.reset();
    m_earliestCheck.cancel();
    m_latestCheck.cancel();
    if (waiting.document)
        waiting.document->removeEventFilter(this);

    const std::optional<QPixmap> newPage = capturePage(m_scrollView);
    if (!newPage) {
        finish();
        return;
    }
    slide(*newPage, waiting.towardNext, waiting.generation);
}

void PanelPageTransition::slide(const QPixmap& newPage, bool towardNext, quint64 generation)
{
    SnapshotOverlay* overlay = m_overlay;
    const double width = overlay->width();
    const double d = towardNext ? -width : width;
    QList<SnapshotOverlay::Layer> layers = overlay->layers();
    layers.append({pageTransitionFitted(newPage, overlay->size()), QPointF(-d, 0), 1});
    overlay->setLayers(std::move(layers));
    m_slide.setValue(0);
    m_slide.animate(
        1, AnimationTiming::curve(slideSeconds, TimingCurve::easeInOut()),
        [this, d](double progress) {
            if (!m_overlay)
                return;
            m_overlay->setLayerOffset(0, QPointF(d * progress, 0));
            m_overlay->setLayerOffset(1, QPointF(-d * (1 - progress), 0));
        },
        [this, generation](Animator::Generation) {
            if (generation == m_generation)
                finish();
        });
}

void PanelPageTransition::finish()
{
    m_slide.stop();
    m_earliestCheck.cancel();
    m_latestCheck.cancel();
    if (m_waiting) {
        if (QWidget* document = m_waiting->document)
            document->removeEventFilter(this);
        m_waiting.reset();
    }
    const bool hadOverlay = m_overlay != nullptr;
    if (SnapshotOverlay* overlay = m_overlay) {
        disconnect(overlay, &QObject::destroyed, this, nullptr);
        m_overlay = nullptr;
        delete overlay;
    }
    m_hiddenClip.reveal();
    if (std::function<void()> completion = std::exchange(m_completion, nullptr))
        completion();
    if (hadOverlay)
        Q_EMIT finished();
}

} // namespace quaymark
