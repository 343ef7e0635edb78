#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/ApplicationDrawerHoverAction.hpp"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

namespace quaymark {

// The one floating bar of buttons shown above the icon under the pointer, shared by every grid
// of the drawer. Main thread.
class ApplicationDrawerHoverActionWindowService {
public:
    static constexpr double kButtonSide = 26;
    static constexpr double kButtonSpacing = 2;
    static constexpr double kPadding = 3;
    static constexpr double kAnchorGap = 4;
    static constexpr double kScreenMargin = 8;

    static ApplicationDrawerHoverActionWindowService& shared();

    // Tells the drawer's controller that a hover action is active or ended (active, protectBriefly).
    using ActiveHandler = std::function<void(bool active, bool protectBriefly)>;
    void setActiveHandler(ActiveHandler handler) { m_activeHandler = std::move(handler); }
    // Where delayed hides are scheduled; none: a Qt scheduler of the service's own.
    void setScheduler(Scheduler* scheduler);

    // Shows the actions above a rectangle of the anchor at once; without actions, or when the
    // anchor has no visible window or screen, hides the bar (protecting the drawer).
    void show(const QList<ApplicationDrawerHoverAction>& actions, QWidget* anchorView, const QRectF& anchorRect);
    // Only when the bar belongs to the view: hides it after `seconds`, replacing a pending hide.
    void scheduleHide(QWidget* anchorView, double seconds);
    // Cancels a pending hide, hides the bar at once and forgets its anchor.
    void hide(bool protectDrawer);

    QWidget* visibleAnchorView() const { return m_anchor; }
    bool isVisible() const;
    bool isHidePending() const { return m_pendingHide.isPending(); }
    QWidget* window() const { return m_window; }
    QStringList visibleActionIDs() const;
    // The bar's frame for a given size above an anchor (global coordinates), inside the visible area.
    static QRectF placement(const QSizeF& barSize, const QRectF& anchorGlobal, const QRectF& visibleArea);

private:
    ApplicationDrawerHoverActionWindowService() = default;
    Scheduler& scheduler();

    ActiveHandler m_activeHandler;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<QtScheduler> m_ownScheduler;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_anchor;
    ScheduledTask m_pendingHide;
    QStringList m_actionIDs;
};

} // namespace quaymark
