#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QMenu;
class QWidget;

namespace quaymark {

// Closes a tracked menu once the pointer has left it and its submenus and is still outside them
// 80 ms later, then replays a mouse move at the pointer to the program's widget under it, so that
// widget follows the pointer at once. One tracker serves one presentation: started before the
// menu shows, stopped after it closed. Main thread.
class AppMenuMouseTracker final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kExitDelay{80};

    // `pointer`: the pointer in global coordinates (empty: QCursor::pos()).
    AppMenuMouseTracker(QMenu* trackedMenu, QWidget* anchorView, Scheduler& scheduler,
                        std::function<QPoint()> pointer = {}, QObject* parent = nullptr);
    ~AppMenuMouseTracker() override;

    // A second start while active does nothing.
    void start();
    // Withdraws a pending check and resets the flags; nothing is replayed after it.
    void stop();

    bool isActive() const { return m_isActive; }
    bool didCancel() const { return m_didCancel; }
    bool hasPendingExitCheck() const { return m_exitTask.isPending(); }

    // Whether a global point is in a visible menu window of the program.
    static bool isInsideMenu(QPoint point);
    // Sends, on the next turn, a mouse move at a global point to the program's widget under it,
    // else to `fallbackWindow`'s widget there when that window is visible and holds the point.
    static void replayMouseMove(QPoint point, QWidget* fallbackWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mouseEntered();
    void mouseExited();
    void exitCheck();
    QPoint pointer() const;

    QPointer<QMenu> m_trackedMenu;
    QPointer<QWidget> m_anchorView;
    Scheduler& m_scheduler;
    std::function<QPoint()> m_pointer;
    ScheduledTask m_exitTask;
    bool m_didCancel = false;
    bool m_isActive = false;
    bool m_wasInside = false; // where the last move the menus saw was
};

} // namespace quaymark
