#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/HoverDrawerOwner.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerGeometryPolicy.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerPlacementModel.hpp"
#include "Services/WindowPreviews/WindowPreviewHoverStateMachine.hpp"
#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityModel.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"

#include <QHash>
#include <QPointer>

namespace quaymark {

// The menu button of the drawer's header, as the controller reaches it; the implementing object
// must also be a QObject (the controller holds it weakly through that).
class WindowPreviewAppMenuAnchor {
public:
    virtual ~WindowPreviewAppMenuAnchor() = default;
    virtual bool isInVisibleWindow() const = 0;
    // Shows the application's menu from a view at a point in it.
    virtual void presentMenu(QWidget* from, const QPointF& at, bool reportsButtonState) = 0;
};

// The window-preview drawer beside the panel: turns hover input from the panel's application
// tiles into opening the drawer, switching it to another application in place, or nothing; keeps
// its window placed beside the panel as the content changes; closes it when other parts ask. The
// session (windows of the selected application) and the drawer's content view are handed in.
// Main thread.
class WindowPreviewDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("windowPreview");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.windowPreviewDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.windowPreviewDrawerDidClose");
    static inline const QString didFinishCloseNotification = QStringLiteral("Quaymark.windowPreviewDrawerDidFinishClose");

    // Samples of the pointer while a hover waits for its commit, and the largest move between two
    // samples that still counts as rest.
    static constexpr Duration kDwellSampleInterval{40};
    static constexpr double kDwellRestDistance = 3;

    using TitleProvider = WindowPreviewDrawerPlacementModel::TitleProvider;
    using ActionsProvider = WindowPreviewDrawerPlacementModel::ActionsProvider;
    using MenuProvider = WindowPreviewDrawerPlacementModel::MenuProvider;
    // Makes the content of a new drawer window (it reads the placement model and the session).
    using ContentFactory = std::function<QWidget*(WindowPreviewDrawerController&)>;

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit WindowPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);
    ~WindowPreviewDrawerController() override;

    // The preview session; none until it is installed (hover input is then ignored).
    void setSession(WindowPreviewSessionControl* session);
    WindowPreviewSessionControl* session() const { return m_session; }
    // The content of every window built from now on.
    void setContentFactory(ContentFactory factory) { m_contentFactory = std::move(factory); }

    // Hooks set by whoever builds the drawers.
    // Closes the application, Trash, Finder, settings and tab-preview drawers before this opens.
    std::function<void()> closeOtherDrawers;
    // Whether a drawer opened from the tile at this frame shows: that tile's hover, read after its
    // click, opens no previews over it.
    std::function<bool(const QRectF& iconFrame)> isTileDrawerShowing;
    // Keeps the panel while the pointer rests where it is (an application is being quit).
    std::function<void()> armPanelActionProtection;
    // What the shown content leaves behind when the drawer is closed (a blocked player's notice).
    std::function<void()> forgetShownContent;
    // What the frame resolution reads of shortcut, stack and notice content.
    WindowPreviewDrawerContentMetrics contentMetrics;
    // The recent-activity sections of an application (none: no sections).
    std::function<WindowPreviewRecentActivityExtent(const QString& appID)> recentActivity;

    // What the recent-activity list is selected with for a shown application.
    struct RecentActivityInputs {
        std::optional<BrowserRecentActivityFamily> browserFamily;
        QList<BrowserTabPreviewTarget> browserTargets;
        QSet<QString> finderOpenWindowTitles;
    };
    static constexpr Duration kRecentActivityRefreshInterval{2000};
    static inline const QString browserFaviconsDidChangeNotification = QStringLiteral("Quaymark.browserFaviconsDidChange");

    // Makes the drawer's one recent-activity model (the drawer supplies its scheduler and its
    // layout callback); from then on the drawer selects the shown application in it, refreshes it
    // every 2 s while shown, warms Finder's menus when a hover on Finder starts and re-fits when
    // its layout changes. `inputs` gives the family, tabs and Finder window titles of an application.
    void installRecentActivity(WindowPreviewRecentActivityModel::Dependencies dependencies,
                               std::function<RecentActivityInputs(const RunningAppInfo&)> inputs);
    WindowPreviewRecentActivityModel* recentActivityModel() const { return m_recentActivityModel.get(); }
    // Accessibility trust, asked before Finder's menus are warmed; none: never trusted.
    std::function<bool()> isAccessibilityTrusted;
    // Asks for browser program access for the shown application (a History-menu press found
    // Accessibility missing).
    std::function<void(const RunningAppInfo&)> requestBrowserAccess;
    // A row of the list was clicked: its item opens, and the drawer closes once it did.
    void performRecentActivity(const WindowPreviewRecentActivityItem& item);

    // An application menu opened from the drawer is on screen: the drawer does not close by itself.
    bool isMenuProtected = false;

    WindowPreviewDrawerPlacementModel& placement() { return m_placement; }
    const WindowPreviewHoverStateMachine& hoverState() const { return m_hoverState; }
    // The last window count the session reported per application identifier.
    const QHash<QString, int>& windowCounts() const { return m_windowCounts; }
    const std::optional<QString>& requestedAppID() const { return m_requestedAppID; }
    bool hasPendingHoverCommit() const { return m_pendingHoverTarget.has_value(); }
    bool isDwelling() const { return m_hoverCommitTask.isPending(); }
    bool isReplacingVisibleContent() const { return m_isReplacingVisibleContent; }
    bool hasPendingFrameReconcile() const { return m_frameReconcileTask.isPending(); }
    // Whether the window is visible and not closing.
    bool isDrawerShowing() const;

    // Hover input from a tile or row; iconFrame in AppKit screen coordinates.
    void hover(const RunningAppInfo& app, bool isHovering, const QRectF& iconFrame, TitleProvider titleProvider,
               ActionsProvider actionsProvider, MenuProvider menuProvider = {});
    void cancelPendingHoverCommit();
    // The panel appeared with these applications.
    void open(const QList<RunningAppInfo>& apps);
    void closeDrawer(bool immediately);
    // The panel hid: the session stops.
    void closeSession();
    void activate(const WindowPreviewSnapshot& snapshot);
    void perform(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot);
    // Window previews were switched off.
    void disable();
    // The shown application is about to be quit from the drawer.
    void prepareForAppQuit();
    // Recomputes the drawer's frame soon; requests within one turn cost one reconciliation.
    void requestFrameReconcile();
    // The recent-activity sections changed their layout.
    void recentActivityLayoutDidChange();

    // The header's menu button registers itself for its application each time it updates.
    void registerAppMenuAnchor(WindowPreviewAppMenuAnchor* anchor, const QString& appID);
    // Clears the registration only while that anchor is the registered one.
    void unregisterAppMenuAnchor(WindowPreviewAppMenuAnchor* anchor);
    // A click on the shown application's tile opens the header's menu; whether it did.
    bool presentAppMenuIfVisible(const QString& appID, QWidget* from, const QPointF& at);

Q_SIGNALS:
    void windowCountsChanged();
    // The recent-activity model was installed (its view follows its changed() signal).
    void recentActivityModelInstalled();

protected:
    void contentHostCreated(QWidget* host) override;

private:
    struct PendingHoverTarget {
        RunningAppInfo app;
        QRectF iconFrame;
        TitleProvider titleProvider;
        ActionsProvider actionsProvider;
        MenuProvider menuProvider;
    };
    struct Dwell {
        QString appID;
        Duration delay{0};
        QPointF lastSample;
        Duration restStart{0};
    };

    QPointF pointer() const;
    Duration uptime() const;
    Scheduler& scheduler() const;
    void scheduleHoverCommit(Duration delay);
    void dwellTick();
    void commitHoverTarget(const PendingHoverTarget& target);
    void applyHoverTarget(const PendingHoverTarget& target);
    void showDrawerIfNeeded(bool allowLoading);
    void showDrawerIfReady();
    void updateWindowCount(const QString& appID, std::optional<int> count);
    void reconcileFrameNow(bool allowDuringReplacement);
    bool isListed(const WindowPreviewSnapshot& snapshot) const;
    void observeOtherDrawers();
    void selectRecentActivity(const RunningAppInfo& app);
    void startRecentActivityRefresh();
    void recentActivityTick();

    PanelController& m_panel;
    NotificationCenter& m_notifications;
    std::function<QPointF()> m_mouseLocation;
    QPointer<WindowPreviewSessionControl> m_session;
    bool m_isSessionOpen = false;
    ContentFactory m_contentFactory;
    QHash<QString, int> m_windowCounts;
    WindowPreviewDrawerPlacementModel m_placement;
    std::optional<QString> m_requestedAppID;
    std::optional<QPointF> m_requestedAnchorPoint;
    std::optional<PendingHoverTarget> m_pendingHoverTarget;
    WindowPreviewHoverStateMachine m_hoverState;
    ScheduledTask m_hoverCommitTask;
    Dwell m_dwell;
    ScheduledTask m_frameReconcileTask;
    bool m_frameReconcileDeferred = false;
    bool m_isReplacingVisibleContent = false;
    int m_visibleContentReplacementGeneration = 0;
    std::optional<QString> m_recentActivityAppID;
    WindowPreviewAppMenuAnchor* m_appMenuAnchor = nullptr;
    QPointer<QObject> m_appMenuAnchorLife;
    std::optional<QString> m_appMenuAnchorAppID;
    std::unique_ptr<WindowPreviewRecentActivityModel> m_recentActivityModel;
    std::function<RecentActivityInputs(const RunningAppInfo&)> m_recentActivityInputs;
    std::optional<RunningAppInfo> m_recentActivityApp;
    ScheduledTask m_recentActivityRefreshTask;
    QObject m_observerContext;
};

} // namespace quaymark
