#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Models/Apps/RunningAppInfo.hpp"

#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>

class QMenu;

namespace quaymark {

// Keeps a drawer that shrank away from under a resting pointer open until the pointer leaves the
// old frame or reaches the new one.
struct WindowPreviewFrameTransitionProtection {
    std::optional<QRectF> protectedFrame;   // the frame before it shrank
    std::optional<QRectF> destinationFrame; // the frame it shrank to

    bool isActive() const { return protectedFrame && destinationFrame; }
    void clear()
    {
        protectedFrame.reset();
        destinationFrame.reset();
    }
    // The drawer moves from `current` to `next` with the pointer at `mouse` (a visible window).
    void update(const QRectF& current, const QRectF& next, const QPointF& mouse);
};

// What the window-preview drawer is anchored to and shows in its header, and the hover
// protection that keeps it open while the pointer travels from the panel's icon to the drawer.
// The drawer controller prepares the next target in the transit fields and publishes it with
// commitPreparedFrame(). Main thread.
class WindowPreviewDrawerPlacementModel : public QObject {
    Q_OBJECT
public:
    using TitleProvider = std::function<std::optional<QString>()>;
    using ActionsProvider = std::function<QList<HorizontalAppHoverAction>()>;
    using MenuProvider = std::function<QMenu*()>;

    // How far around the drawer and the icon the pointer stays protected.
    static constexpr double kOutset = 12;
    // The longest stretch the corridor between icon and drawer protects, in seconds.
    static constexpr double kTransitSeconds = 0.35;

    explicit WindowPreviewDrawerPlacementModel(Scheduler& scheduler, QObject* parent = nullptr);

    // Published.
    const std::optional<QRectF>& iconFrame() const { return m_iconFrame; }
    const std::optional<RunningAppInfo>& app() const { return m_app; }
    const QString& title() const { return m_title; }
    const QList<HorizontalAppHoverAction>& actions() const { return m_actions; }
    bool isConfirmingEmptyTrash() const { return m_isConfirmingEmptyTrash; }
    void setConfirmingEmptyTrash(bool confirming);

    // The target being prepared.
    std::optional<QRectF> transitIconFrame;
    std::optional<RunningAppInfo> transitApp;
    TitleProvider titleProvider;
    TitleProvider transitTitleProvider;
    ActionsProvider actionsProvider;
    ActionsProvider transitActionsProvider;
    MenuProvider menuProvider;
    MenuProvider transitMenuProvider;
    WindowPreviewFrameTransitionProtection frameTransitionProtection;
    // The corridor: absent = not armed, 0 = spent, else protected until that uptime (seconds).
    std::optional<double> transitDeadline;

    void commitPreparedFrame();
    void refreshTitle();
    void refreshActions();
    // Runs a header action (the provider's current one of the same id when it still lists it) and
    // refreshes the actions at once, after 0.4 s and after 1.2 s.
    void perform(const HorizontalAppHoverAction& action);
    void clear();
    // Whether the drawer must stay open for this pointer location; now: uptime in seconds.
    bool protectsTransit(const QPointF& mouse, const QRectF& drawerFrame, double now);

    bool hasPendingActionRefresh() const { return m_actionRefresh.isPending(); }

    // Equal for publishing: same ids, helps, roles and kinds (the functions are not compared).
    static bool sameActions(const QList<HorizontalAppHoverAction>& a, const QList<HorizontalAppHoverAction>& b);

Q_SIGNALS:
    void iconFrameChanged();
    void appChanged();
    void titleChanged();
    void actionsChanged();
    void isConfirmingEmptyTrashChanged();

private:
    void scheduleActionRefresh(int step);

    Scheduler& m_scheduler;
    std::optional<QRectF> m_iconFrame;
    std::optional<RunningAppInfo> m_app;
    QString m_title;
    QList<HorizontalAppHoverAction> m_actions;
    bool m_isConfirmingEmptyTrash = false;
    ScheduledTask m_actionRefresh;
};

} // namespace quaymark
