#include "Support/RunningAppsList/IconDragController.hpp"

#include "Foundation/Animator.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quaymark {

namespace {

bool g_iconDragging = false;

QRectF interpolatedFrame(const QRectF& from, const QRectF& to, double t)
{
    return QRectF(from.topLeft() + (to.topLeft() - from.topLeft()) * t, from.size() + (to.size() - from.size()) * t);
}

} // namespace

// A window on its way to its landing frame, with what runs when it arrives.
struct IconDragController::Landing {
    QPointer<IconDragWindow> window;
    std::unique_ptr<Animator> animator;
    ScheduledTask arrival;
    std::function<void()> commit;
    std::function<void(bool)> onEnd;
    bool committed = false;
};

IconDragController& IconDragController::shared()
{
    static auto* controller = new IconDragController;
    return *controller;
}

IconDragController::IconDragController(IconDragEnvironment environment)
    : m_environment(std::move(environment))
{
}

IconDragController::~IconDragController()
{
    stopTracking();
    for (const auto& landing : m_landings)
        delete landing->window.data();
    m_landings.clear();
    for (const QPointer<IconDragWindow>& window : std::as_const(m_leaving))
        delete window.data();
    delete m_window.data();
}

void IconDragController::setEnvironment(IconDragEnvironment environment)
{
    // Landings end on the scheduler they started with, at once.
    while (!m_landings.empty())
        finishLanding(m_landings.front().get(), true);
    m_environment = std::move(environment);
}

Scheduler& IconDragController::scheduler()
{
    if (m_environment.scheduler)
        return *m_environment.scheduler;
    if (!m_ownScheduler)
        m_ownScheduler = std::make_unique<QtScheduler>();
    return *m_ownScheduler;
}

bool IconDragController::motionAllowed() const
{
    return m_environment.motionAllowed ? m_environment.motionAllowed() : QuaymarkMotion::smallAnimationsAllowed();
}

QPointF IconDragController::pointerLocation() const
{
    return m_environment.pointerLocation ? m_environment.pointerLocation() : QPointF(QCursor::pos());
}

bool IconDragController::isDragging()
{
    return g_iconDragging;
}

void IconDragController::setDragging(bool dragging)
{
    g_iconDragging = dragging;
}

void IconDragController::orderOutLater(QPointer<IconDragWindow> window)
{
    if (!window)
        return;
    // Held until then, so that the controller's end takes them along.
    m_leaving.removeIf([](const QPointer<IconDragWindow>& leaving) { return leaving.isNull(); });
    m_leaving.append(window);
    scheduler().after(seconds(kOrderOutDelaySeconds), nullptr, [window] {
        if (!window)
            return;
        window->dismiss();
        window->deleteLater();
    });
}

void IconDragController::endDraggingIfIdle()
{
    // A drag begun meanwhile (from an end callback, or while an icon still lands) keeps the flag.
    if (!session && m_landings.empty())
        setDragging(false);
}

void IconDragController::registerZone(IconDropZone* zone, QObject* lifetime)
{
    if (!zone || !lifetime)
        return;
    m_zones.removeIf([zone](const Registration& entry) { return entry.lifetime.isNull() || entry.zone == zone; });
    if (m_zones.size() >= kMaximumZones)
        m_zones.removeFirst();
    m_zones.append(Registration{zone, lifetime});
}

void IconDragController::unregisterZone(IconDropZone* zone)
{
    m_zones.removeIf([zone](const Registration& entry) { return entry.zone == zone || entry.lifetime.isNull(); });
    // The drag forgets a zone that left: it is told nothing more.
    if (session && session->zone == zone) {
        session->zone = nullptr;
        session->zoneLifetime.clear();
    }
}

bool IconDragController::isRegistered(const IconDropZone* zone) const
{
    for (const Registration& entry : m_zones)
        if (entry.zone == zone && !entry.lifetime.isNull())
            return true;
    return false;
}

int IconDragController::zoneCount() const
{
    int count = 0;
    for (const Registration& entry : m_zones)
        count += entry.lifetime.isNull() ? 0 : 1;
    return count;
}

IconDropZone* IconDragController::recordedZone() const
{
    if (!session || !session->zoneLifetime)
        return nullptr;
    return session->zone;
}

int IconDragController::windowRank(const IconDropZone* zone, const QList<QWidget*>& order) const
{
    QWidget* window = zone->iconDropWindow();
    const qsizetype index = window ? order.indexOf(window->window()) : -1;
    return index < 0 ? int(order.size()) : int(index);
}

IconDropZone* IconDragController::zoneAt(QPointF screenPoint)
{
    m_zones.removeIf([](const Registration& entry) { return entry.lifetime.isNull(); });
    QList<IconDropZone*> candidates;
    for (const Registration& entry : m_zones) {
        const std::optional<QRectF> frame = entry.zone->iconDropFrameOnScreen();
        if (frame && frame->contains(screenPoint))
            candidates.append(entry.zone);
    }
    if (candidates.size() < 2)
        return candidates.isEmpty() ? nullptr : candidates.first();
    // Overlapping zones: the front-most window wins, then the zone registered first.
    QList<QWidget*> order;
    if (m_environment.windowsFrontToBack)
        order = m_environment.windowsFrontToBack();
    else if (QWidget* active = QApplication::activeWindow())
        order.append(active);
    IconDropZone* winner = candidates.first();
    int winnerRank = windowRank(winner, order);
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        const int rank = windowRank(candidates[i], order);
        if (rank < winnerRank) {
            winner = candidates[i];
            winnerRank = rank;
        }
    }
    return winner;
}

void IconDragController::begin(const IconDragItem& item, const QPixmap& image, const QRectF& frame,
                               std::optional<double> backdropCornerRadius, std::function<void()> onFlyBack,
                               std::function<void(bool committed)> onEnd)
{
    cancelImmediately();
    if (m_environment.hideNameTooltip)
        m_environment.hideNameTooltip();
    else
        AppNameTooltipWindowService::shared().hide();
    const QPointF mouse = pointerLocation();
    Session fresh;
    fresh.item = item;
    fresh.originFrame = frame;
    fresh.baseSize = frame.size();
    fresh.grabPoint = QPointF(frame.width() > 0 ? (mouse.x() - frame.left()) / frame.width() : 0.5,
                              frame.height() > 0 ? (mouse.y() - frame.top()) / frame.height() : 0.5);
    fresh.onFlyBack = std::move(onFlyBack);
    fresh.onEnd = std::move(onEnd);
    session = std::move(fresh);
    setDragging(true);
    showWindow(image, frame, backdropCornerRadius);
    startTracking();
    moved(mouse);
}

void IconDragController::cancelImmediately()
{
    if (!session)
        return;
    Session ended = *std::exchange(session, std::nullopt);
    stopTracking();
    if (ended.zone && ended.zoneLifetime)
        ended.zone->iconDragExited(ended.item);
    QPointer<IconDragWindow> window = std::exchange(m_window, nullptr);
    if (ended.onEnd)
        ended.onEnd(false);
    endDraggingIfIdle();
    if (window) {
        window->dismiss();
        window->deleteLater();
    }
}

void IconDragController::showWindow(const QPixmap& image, const QRectF& frame, std::optional<double> backdropCornerRadius)
{
    if (QPointer<IconDragWindow> previous = std::exchange(m_window, nullptr)) {
        previous->dismiss();
        previous->deleteLater();
    }
    m_window = new IconDragWindow;
    m_window->setBackdropCornerRadius(backdropCornerRadius);
    const QPointF grab = session ? session->grabPoint : QPointF(0.5, 0.5);
    m_window->present(image, frame, grab);
}

void IconDragController::startTracking()
{
    if (m_tracking || !qApp)
        return;
    m_tracking = true;
    qApp->installEventFilter(this);
    NotificationCenter& notifications =
        m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared();
    m_panelHideContext = std::make_unique<QObject>();
    notifications.observe(panelDidHideNotification, m_panelHideContext.get(),
                          [this](const Notification&) { cancelImmediately(); });
}

void IconDragController::stopTracking()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    if (qApp)
        qApp->removeEventFilter(this);
    // Its observation goes with the context.
    m_panelHideContext.reset();
}

void IconDragController::moved(QPointF screenPoint)
{
    if (!session)
        return;
    IconDropZone* zone = zoneAt(screenPoint);
    IconDropZone* previous = recordedZone();
    if (zone != previous || (!zone && session->zone)) {
        if (previous)
            previous->iconDragExited(session->item);
        if (!session)
            return;
        session->zone = zone;
        session->zoneLifetime.clear();
        for (const Registration& entry : m_zones)
            if (entry.zone == zone)
                session->zoneLifetime = entry.lifetime;
    }
    QSizeF size = session->baseSize;
    if (zone)
        if (const std::optional<QSizeF> display = zone->iconDragDisplaySize(session->item)) {
            // The zone names a width; the height keeps the image's proportions.
            const double width = display->width();
            size = QSizeF(width, session->baseSize.width() > 0
                                     ? session->baseSize.height() * width / session->baseSize.width()
                                     : width);
        }
    if (m_window)
        m_window->place(QRectF(screenPoint.x() - size.width() * session->grabPoint.x(),
                               screenPoint.y() - size.height() * session->grabPoint.y(), size.width(), size.height()));
    if (zone)
        zone->iconDragMoved(session->item, screenPoint);
}

void IconDragController::released(QPointF screenPoint)
{
    if (!session)
        return;
    IconDropZone* zone = zoneAt(screenPoint);
    IconDropZone* recorded = recordedZone();
    if (!zone) {
        if (recorded)
            recorded->iconDragExited(session->item);
        flyBack();
        return;
    }
    if (recorded && recorded != zone)
        recorded->iconDragExited(session->item);
    if (!session)
        return;
    std::optional<IconDrop> accepted = zone->iconDragDropped(session->item, screenPoint);
    if (!session)
        return;
    if (!accepted) {
        zone->iconDragExited(session->item);
        flyBack();
        return;
    }
    land(accepted->landing, true, std::move(accepted->commit));
}

void IconDragController::flyBack()
{
    if (!session)
        return;
    if (IconDropZone* zone = recordedZone())
        zone->iconDragExited(session->item);
    if (!session)
        return;
    const IconDragItem item = session->item;
    if (session->onFlyBack)
        session->onFlyBack();
    if (item.kind == IconDragItem::Kind::dockTile && m_environment.dockTileFlyBack)
        m_environment.dockTileFlyBack(item.key);
    if (!session)
        return;
    land(session->originFrame, false, {});
}

void IconDragController::land(const QRectF& target, bool committed, std::function<void()> commit)
{
    if (!session)
        return;
    Session ended = *std::exchange(session, std::nullopt);
    stopTracking();
    QPointer<IconDragWindow> window = std::exchange(m_window, nullptr);
    if (!window || !motionAllowed()) {
        if (commit)
            commit();
        if (ended.onEnd)
            ended.onEnd(committed);
        endDraggingIfIdle();
        orderOutLater(window);
        return;
    }
    while (int(m_landings.size()) >= kMaximumLandings)
        finishLanding(m_landings.front().get());
    auto landing = std::make_unique<Landing>();
    Landing* raw = landing.get();
    landing->window = window;
    landing->commit = std::move(commit);
    landing->onEnd = std::move(ended.onEnd);
    landing->committed = committed;
    landing->animator = std::make_unique<Animator>(scheduler(), [] { return true; });
    m_landings.push_back(std::move(landing));
    const QRectF start = window->imageFrame();
    raw->animator->animate(1.0, AnimationTiming::curve(kLandingSeconds, TimingCurve::easeOut()),
                           [window, start, target](double t) {
                               if (window)
                                   window->place(interpolatedFrame(start, target, t));
                           });
    raw->arrival = ScheduledTask(&scheduler(), scheduler().after(seconds(kLandingSeconds), nullptr,
                                                                 [this, raw] { finishLanding(raw); }));
}

void IconDragController::finishLanding(Landing* landing, bool orderOutNow)
{
    const auto found = std::find_if(m_landings.begin(), m_landings.end(),
                                    [landing](const std::unique_ptr<Landing>& entry) { return entry.get() == landing; });
    if (found == m_landings.end())
        return;
    std::unique_ptr<Landing> owned = std::move(*found);
    m_landings.erase(found);
    owned->arrival.cancel();
    owned->animator->finishImmediately();
    if (owned->commit)
        owned->commit();
    if (owned->onEnd)
        owned->onEnd(owned->committed);
    endDraggingIfIdle();
    if (orderOutNow && owned->window) {
        owned->window->dismiss();
        owned->window->deleteLater();
        return;
    }
    orderOutLater(owned->window);
}

bool IconDragController::eventFilter(QObject* watched, QEvent* event)
{
    if (!session || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            break;
        moved(mouse->globalPosition());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        released(mouse->globalPosition());
        return true;
    }
    case QEvent::ShortcutOverride:
        // Escape belongs to the drag, not to a shortcut.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            flyBack();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
