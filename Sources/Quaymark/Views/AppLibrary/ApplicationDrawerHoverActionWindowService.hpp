#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/ApplicationDrawerHoverAction.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionBar.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

namespace quaymark {

// The one floating bar of buttons shown on the lower edge of the icon under the pointer, shared by
// every grid of the drawer. A hide after the pointer left waits, then hides only when the pointer is
// neither on the bar nor within 5 points of the icon; a newer call that replaces the wait runs its
// check at once, after that call. While the bar is up the drawer's controller is told it is active.
// Main thread.
class ApplicationDrawerHoverActionWindowService {
public:
    static constexpr double shadowOutset = 8;
    static constexpr double buttonSize = 17;
    static constexpr double horizontalPadding = 4;
    static constexpr double verticalPadding = 2;
    static constexpr double actionSpacing = 5;
    static constexpr double anchorSlack = 5;     // the pointer this near the icon keeps the bar
    static constexpr double panelExitDelay = 0.16;
    static constexpr double cardDrop = 6;        // the card's lower edge below the icon's
    static constexpr double screenMargin = 8;

    static ApplicationDrawerHoverActionWindowService& shared();

    // Tells the drawer's controller that a hover action is active or ended (active, protectBriefly).
    using ActiveHandler = std::function<void(bool active, bool protectBriefly)>;
    void setActiveHandler(ActiveHandler handler) { m_activeHandler = std::move(handler); }
    // Where delayed hides are scheduled; none: a Qt scheduler of the service's own.
    void setScheduler(Scheduler* scheduler);

    // Shows the actions on the icon rectangle of the anchor (its own coordinates); without actions,
    // or when the anchor has no visible window or screen, a protected hide.
    void show(const QList<ApplicationDrawerHoverAction>& actions, QWidget* anchorView, const QRectF& anchorRect);
    // Only when the bar belongs to this very view: hides it after `seconds` unless the pointer is back.
    void scheduleHide(QWidget* anchorView, double seconds);
    // Cancels a pending hide and hides the bar at once; protectDrawer keeps the drawer 1 s more.
    void hide(bool protectDrawer);
    void setHoveringPanel(bool hovering);

    QWidget* visibleAnchorView() const { return m_anchor; }
    bool isVisible() const;
    bool isHidePending() const { return m_hideTask.isPending(); }
    QRectF anchorFrame() const { return m_anchorFrame; }
    ApplicationDrawerHoverActionBar* window() const { return m_panel; }
    QStringList visibleActionIDs() const;

    // The card's frame in global coordinates (y grows downwards): centred on the anchor, at least
    // 8 points inside the visible frame (flush left when wider), its lower edge 6 points below the
    // anchor's and at least 8 points above the visible frame's.
    static QRectF cardFrame(const QSizeF& metrics, const QRectF& anchorFrame, const QRectF& visibleFrame);
    static ApplicationDrawerHoverActionBarMetrics metrics();

private:
    ApplicationDrawerHoverActionWindowService() = default;
    Scheduler& scheduler();
    // Cancels the pending wait; its check then runs at once, after the caller returns.
    void cancelHideTask();
    void startHideTask(Duration delay, bool checksAnchor);
    void runHideCheck(const QPointer<QWidget>& anchor, bool checksAnchor);
    bool pointerNearAnchor() const;

    ActiveHandler m_activeHandler;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<QtScheduler> m_ownScheduler;
    QObject m_context; // the waits' and checks' owner
    QPointer<ApplicationDrawerHoverActionBar> m_panel;
    QPointer<QWidget> m_anchor;
    ScheduledTask m_hideTask;
    std::function<void()> m_hideCheck; // the pending wait's check
    QRectF m_anchorFrame;
    bool m_isHoveringPanel = false;
};

} // namespace quaymark
