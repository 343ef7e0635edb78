#include "Support/DockTiles/DockHoverTracker.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quaymark {

namespace {

// The platform's rectangle test: a point on the maximum x or y edge is outside.
bool hoverFrameContains(const QRectF& frame, QPointF point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() && point.y() < frame.bottom();
}

} // namespace

// Sees every menu of the program shown and hidden (the events behind aboutToShow and
// aboutToHide), submenus included.
class DockHoverTracker::MenuWatch final : public QObject {
public:
    explicit MenuWatch(DockHoverTracker* tracker) : QObject(tracker), m_tracker(tracker) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            if (type == QEvent::Show)
                m_tracker->menuShown(menu);
            else
                m_tracker->menuHidden(menu);
        }
        return false;
    }

private:
    DockHoverTracker* m_tracker;
};

DockHoverTracker& DockHoverTracker::shared()
{
    static DockHoverTracker* instance = new DockHoverTracker();
    return *instance;
}

DockHoverTracker::DockHoverTracker() : DockHoverTracker(Environment{})
{
}

DockHoverTracker::DockHoverTracker(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (m_environment.scheduler) {
        m_scheduler = m_environment.scheduler;
    } else {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    NotificationCenter& notifications = m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared();
    notifications.observe(IconDragController::panelDidHideNotification, this, [this](const Notification&) { clearHover(); });
}

DockHoverTracker::~DockHoverTracker()
{
    if (m_framePending)
        m_scheduler->cancel(m_frame);
}

Duration DockHoverTracker::frameInterval() const
{
    double rate = kDefaultFrameRate;
    if (m_environment.frameRate)
        rate = m_environment.frameRate();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        rate = screen->refreshRate();
    if (!(rate >= 1))
        rate = kDefaultFrameRate;
    return std::max(Duration(1), seconds(1.0 / rate));
}

bool DockHoverTracker::registerTarget(DockHoverTarget* target)
{
    if (!target)
        return false;
    if (std::find(m_targets.cbegin(), m_targets.cend(), target) != m_targets.cend())
        return true;
    if (int(m_targets.size()) >= kMaximumTargets)
        return false;
    // A new target does not make a resting pointer count: only a move or a reset does.
    m_targets.push_back(target);
    return true;
}

void DockHoverTracker::forgetTarget(DockHoverTarget* target)
{
    std::erase(m_targets, target);
    if (m_hovered == target)
        m_hovered = nullptr;
}

void DockHoverTracker::targetHidden(DockHoverTarget* target)
{
    if (!target || m_hovered != target)
        return;
    m_hovered = nullptr;
    if (target->handler)
        target->handler(false, target->lastScreenFrame);
}

bool DockHoverTracker::registerBlocker(DockHoverRegion* blocker)
{
    if (!blocker)
        return false;
    if (std::find(m_blockers.cbegin(), m_blockers.cend(), blocker) == m_blockers.cend()) {
        if (int(m_blockers.size()) >= kMaximumBlockers)
            return false;
        m_blockers.push_back(blocker);
    }
    blockersChanged();
    return true;
}

void DockHoverTracker::unregisterBlocker(DockHoverRegion* blocker)
{
    std::erase(m_blockers, blocker);
    blockersChanged();
}

void DockHoverTracker::blockersChanged()
{
    resetLastMouse();
    requestFrame();
}

void DockHoverTracker::watchRow(QWidget* row)
{
    if (!row)
        return;
    std::erase_if(m_rows, [](const QPointer<QWidget>& watched) { return watched.isNull(); });
    for (const QPointer<QWidget>& watched : m_rows)
        if (watched == row)
            return;
    if (int(m_rows.size()) >= kMaximumRows)
        return;
    m_rows.emplace_back(row);
    // Moves over the row itself come as mouse moves; over a child of the row (a tile that is a
    // widget of its own, which takes the move) only as hover moves, which need the attribute.
    row->setMouseTracking(true);
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(this);
}

void DockHoverTracker::watchMenus()
{
    if (m_menuWatch || !qApp)
        return;
    m_menuWatch = new MenuWatch(this);
    qApp->installEventFilter(m_menuWatch);
}

bool DockHoverTracker::eventFilter(QObject* watched, QEvent* event)
{
    auto* row = qobject_cast<QWidget*>(watched);
    if (!row)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        pointerMoved(static_cast<QEnterEvent*>(event)->globalPosition());
        break;
    case QEvent::MouseMove:
        pointerMoved(static_cast<QMouseEvent*>(event)->globalPosition());
        break;
    case QEvent::HoverMove:
        pointerMoved(row->mapToGlobal(static_cast<QHoverEvent*>(event)->position()));
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        pointerMoved(std::nullopt);
        break;
    default:
        break;
    }
    return false;
}

void DockHoverTracker::pointerMoved(std::optional<QPointF> point)
{
    m_pointer = point;
    requestFrame();
}

void DockHoverTracker::requestFrame()
{
    if (m_framePending)
        return;
    // Nothing to evaluate: no tile hovered and the pointer over no row.
    if (!m_pointer && !m_hovered)
        return;
    m_framePending = true;
    m_frame = m_scheduler->after(frameInterval(), this, [this] { tick(); });
}

void DockHoverTracker::tick()
{
    // The task that runs now is not cancelled: it ends by itself.
    m_framePending = false;
    m_frame = 0;
    updateHover(m_pointer);
}

void DockHoverTracker::resetLastMouse()
{
    m_lastMouseValid = false;
    m_lastMouse.reset();
}

void DockHoverTracker::updateHover(std::optional<QPointF> point)
{
    if (m_activeMenuCount != 0)
        return;
    if (m_lastMouseValid && m_lastMouse == point)
        return;
    m_lastMouseValid = true;
    m_lastMouse = point;
    if (!point) {
        setHovered(nullptr);
        return;
    }

    bool blocked = false;
    for (DockHoverRegion* blocker : m_blockers) {
        if (blocker->countsForHover() && hoverFrameContains(blocker->hoverScreenFrame(), *point)) {
            blocked = true;
            break;
        }
    }
    DockHoverTarget* hit = nullptr;
    if (!blocked) {
        for (DockHoverTarget* target : m_targets) {
            if (!target->countsForHover())
                continue;
            target->lastScreenFrame = target->hoverScreenFrame();
            ++m_measuredFrames;
            if (hoverFrameContains(target->lastScreenFrame, *point)) {
                hit = target;
                break;
            }
        }
    }
    setHovered(hit);
}

void DockHoverTracker::setHovered(DockHoverTarget* target)
{
    if (target == m_hovered)
        return;
    DockHoverTarget* previous = std::exchange(m_hovered, target);
    // Handlers may register or drop targets: each is read after the one before returned.
    if (previous && previous->handler)
        previous->handler(false, previous->lastScreenFrame);
    if (m_hovered == target && target && target->handler)
        target->handler(true, target->lastScreenFrame);
}

void DockHoverTracker::clearHover()
{
    resetLastMouse();
    setHovered(nullptr);
}

void DockHoverTracker::menuDidBeginTracking()
{
    ++m_activeMenuCount;
    if (m_activeMenuCount == 1) {
        clearHover();
        Q_EMIT menuTrackingBegan();
    }
}

void DockHoverTracker::menuDidEndTracking()
{
    if (m_activeMenuCount == 0)
        return;
    --m_activeMenuCount;
    if (m_activeMenuCount == 0) {
        resetLastMouse();
        requestFrame();
    }
}

void DockHoverTracker::menuShown(QMenu* menu)
{
    if (m_openMenus.contains(menu))
        return;
    m_openMenus.insert(menu, connect(menu, &QObject::destroyed, this, [this, menu] { menuHidden(menu); }));
    menuDidBeginTracking();
}

void DockHoverTracker::menuHidden(QMenu* menu)
{
    const auto open = m_openMenus.find(menu);
    if (open == m_openMenus.end())
        return;
    disconnect(*open);
    m_openMenus.erase(open);
    menuDidEndTracking();
}

} // namespace quaymark
