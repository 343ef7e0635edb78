#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QHash>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace quaymark {

class NotificationCenter;

// A screen region that takes part in the dock hover: it counts only while shown in a visible
// window. Frames are in Qt global coordinates.
class DockHoverRegion {
public:
    virtual ~DockHoverRegion() = default;
    virtual bool countsForHover() const = 0;
    virtual QRectF hoverScreenFrame() const = 0;
};

// A tile's region: its handler hears (true, frame) when it becomes the hovered one and exactly one
// (false, last frame) before it can hear true again.
class DockHoverTarget : public DockHoverRegion {
public:
    using Handler = std::function<void(bool hovering, const QRectF& screenFrame)>;
    Handler handler;
    QRectF lastScreenFrame; // as the tracker measured it last
};

// Decides which dock tile is under the pointer. The pointer is followed only over the watched
// rows: their enter, move and leave events record it and ask for one evaluation at the next
// display frame, so a resting pointer or one away from the rows costs nothing (no timer runs).
// While any menu of the program is shown nothing becomes hovered. Main thread only.
class DockHoverTracker final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximumTargets = 1024;
    static constexpr int kMaximumBlockers = 64;
    static constexpr int kMaximumRows = 16;
    static constexpr double kDefaultFrameRate = 60;

    struct Environment {
        Scheduler* scheduler = nullptr;             // null: a Qt scheduler of the tracker's own
        NotificationCenter* notifications = nullptr; // null: the shared one
        std::function<double()> frameRate;          // empty: the primary screen's refresh rate
    };

    static DockHoverTracker& shared();
    DockHoverTracker();
    explicit DockHoverTracker(Environment environment, QObject* parent = nullptr);
    ~DockHoverTracker() override;

    // Targets and blockers are held until unregistered (their destructors do); beyond the
    // bounds a registration is refused (false).
    bool registerTarget(DockHoverTarget* target);
    // Forgets the target without a word (it is being destroyed).
    void forgetTarget(DockHoverTarget* target);
    // The target left its window or was hidden: when it was hovered its handler hears the leave.
    void targetHidden(DockHoverTarget* target);
    // Adding, removing, showing or hiding a blocker evaluates the pointer afresh at the next frame.
    bool registerBlocker(DockHoverRegion* blocker);
    void unregisterBlocker(DockHoverRegion* blocker);
    void blockersChanged();

    // Follows the pointer over the row; the row may go away at any time.
    void watchRow(QWidget* row);
    // Every menu of the program pauses the tracking while it is shown.
    void watchMenus();

    // One frame's evaluation: the pointer at a point, or over no watched row.
    void updateHover(std::optional<QPointF> point);
    void clearHover();
    void menuDidBeginTracking();
    void menuDidEndTracking();

    int activeMenuCount() const { return m_activeMenuCount; }
    DockHoverTarget* hovered() const { return m_hovered; }
    int targetCount() const { return int(m_targets.size()); }
    bool isFramePending() const { return m_framePending; }
    std::optional<QPointF> pointer() const { return m_pointer; }
    // Screen frames measured since creation.
    quint64 measuredFrameCount() const { return m_measuredFrames; }
    Duration frameInterval() const;

Q_SIGNALS:
    // The first menu began tracking: pending drawer switches and hover commits should stop.
    void menuTrackingBegan();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class MenuWatch;

    void pointerMoved(std::optional<QPointF> point);
    void requestFrame();
    void tick();
    void resetLastMouse();
    void setHovered(DockHoverTarget* target);
    void menuShown(QMenu* menu);
    void menuHidden(QMenu* menu);

    Environment m_environment;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    std::vector<DockHoverTarget*> m_targets;
    std::vector<DockHoverRegion*> m_blockers;
    std::vector<QPointer<QWidget>> m_rows;
    DockHoverTarget* m_hovered = nullptr;
    // The pointer of the last evaluation; invalid forces the next frame to evaluate.
    bool m_lastMouseValid = false;
    std::optional<QPointF> m_lastMouse;
    std::optional<QPointF> m_pointer; // the pointer over a watched row, as its events tell
    Scheduler::TaskId m_frame = 0;
    bool m_framePending = false;
    int m_activeMenuCount = 0;
    QHash<QMenu*, QMetaObject::Connection> m_openMenus; // at most the menus shown at once
    MenuWatch* m_menuWatch = nullptr;
    quint64 m_measuredFrames = 0;
};

} // namespace quaymark
