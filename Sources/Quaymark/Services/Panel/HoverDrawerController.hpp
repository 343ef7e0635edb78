#pragma once

#include "Foundation/Scheduler.hpp"
#include "Services/Panel/HoverDrawerWindow.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/HoverDrawerPlacement.hpp"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace quaymark {

class NotificationCenter;

// One drawer beside the main panel: its window, built on demand from a content factory, opening
// and closing (animated when allowed), its notifications, placement beside the panel and close
// supervision while it is open. Every drawer of the program is one of these. Main thread.
class HoverDrawerController : public QObject, public PanelCompanion {
    Q_OBJECT
public:
    struct Configuration {
        QString drawerID;
        double initialWidth = 300;
        std::function<double(double available)> width;
        std::function<QRectF(const QRectF& frame, const QRectF& visibleFrame)> adjustFrame;
        double minWidth = 240;
        double minHeight = 320;
        bool defersFrameUpdatesWhileOpening = false;
        HoverDrawerFramePolicy framePolicy = HoverDrawerFramePolicy::automatic;
        HoverDrawerHeightPolicy heightPolicy = HoverDrawerHeightPolicy::followsMainPanel;
        double panelGap = 8;
        HoverDrawerLayoutRole layoutRole = HoverDrawerLayoutRole::quick;
        bool protectsPanelFocusInCenteredMode = true;
        double hoverOutset = 12;
        double closeDelay = 0.18; // seconds
        double cornerRadius = 28;
        HoverDrawerOpeningPresentation openingPresentation = HoverDrawerOpeningPresentation::offsetFromFinal;
        bool keepsOpenWhileMouseIsPressed = true;
        bool preservesTextInputFocus = false;
        bool makesKeyOnShow = false;
        // The drawer's views answer keys (Escape) once it is clicked, though it has nothing to type into.
        bool takesKeysOnClick = false;
        bool animatesOpacity = true;
        bool animatesPosition = true;
        QString willShowNotification;
        QString didShowNotification;
        QString didCloseNotification;
        QString didFinishCloseNotification;
        std::function<void()> settingsShortcutAction;
        std::function<QWidget*()> makeRootView;
    };

    static constexpr Duration kMonitorInterval{80};
    static constexpr int kOpenMilliseconds = 260;
    static constexpr int kCloseMilliseconds = 180;
    static constexpr int kResizeMilliseconds = 200;

    // makeWindow builds the drawer's window whenever it needs one; mouseLocation: the pointer in
    // AppKit coordinates; the default asks the panel's displays.
    HoverDrawerController(Configuration configuration, PanelController& mainPanel, HoverDrawerWindowFactory makeWindow,
                          std::function<QPointF()> mouseLocation = {},
                          NotificationCenter* notifications = nullptr, QObject* parent = nullptr);
    ~HoverDrawerController() override;

    const Configuration& configuration() const { return m_configuration; }
    HoverDrawerWindow* panel() const { return m_panel.get(); }
    bool isVisible() const;
    // The window's frame in AppKit coordinates (the zero rectangle without a window).
    QRectF frame() const;
    bool hasMouseEnteredDrawer() const { return m_hasMouseEnteredDrawer; }
    bool isOpening() const { return m_isOpening; }
    bool isClosing() const { return m_isClosing; }
    bool hasPendingClose() const { return m_closeTask.isPending(); }
    std::optional<QRectF> anchorFrame() const { return m_anchorFrame; }

    // Owner hooks, set once after creation.
    std::function<bool()> isAutoCloseBlocked = [] { return false; };
    // Whether a window of the owner's in front of the drawer has the keyboard: the pointer over
    // the drawer then does not take it.
    std::function<bool()> isKeyboardHeldInFront = [] { return false; };
    std::function<bool(const QPointF& mouse, const QRectF& windowFrame)> hoverProtection;
    std::function<void()> monitorTickHandler;
    // Whether animations may run now; the default reads the panel-animation switch and the
    // desktop's reduce-motion setting.
    std::function<bool()> animationsAllowed;

    // Opens the drawer at the anchor (none: the pointer) or refreshes an open one.
    void show(std::optional<QPointF> anchorPoint, bool animated, bool takesFocus);
    void hidePanel(bool postsCloseNotification, bool animated);
    // Builds the drawer's window (invisible) when it has none yet.
    void makePanelIfNeeded()
    {
        if (!m_panel)
            makePanel();
    }
    // Builds the window anew, invisibly; update fills and places it, and on the next turn of the
    // event loop the window appears and didReveal runs. Posts no notification.
    void replaceVisibleContent(std::optional<QPointF> anchorPoint, std::function<void()> update,
                               std::function<void()> didReveal);

    // Placement.
    std::optional<QRectF> targetLayoutFrame() const;
    QRectF frame(const QSizeF& size, const QRectF& mainFrame, const QRectF& visible) const;
    void applyLayoutFrame(const QRectF& frame, bool animated);
    void updateFrameAfterMainPanelChanged(bool animated);
    void applyExternalFrame(const QRectF& frame);

    // Close supervision.
    void closeMonitorTick();
    void scheduleCloseIfNeeded();
    void cancelPendingClose() { m_closeTask.cancel(); }
    bool shouldKeepOpen(const QPointF& mouse);
    bool autoCloseHeld() const;
    QRectF bridgeFrame(const QRectF& drawerFrame) const;
    // The hit test the edge monitor shares: keeps the drawer (cancelling a pending close) or
    // schedules its close when asked to.
    bool contains(const QPointF& mouse, bool schedulesCloseWhenOutside);

    // The main panel's frame changed; an owner that places the drawer itself hears it here.
    std::function<void()> mainPanelFrameDidChange;

    // PanelCompanion
    void mainPanelFrameChanged() override
    {
        if (mainPanelFrameDidChange)
            mainPanelFrameDidChange();
        updateFrameAfterMainPanelChanged(false);
    }
    void closeWithMainPanel() override
    {
        if (closesWithMainPanel)
            hidePanel(true, false);
    }
    // False for the program's drawers: the panel closes those itself, each in its own way.
    bool closesWithMainPanel = true;

Q_SIGNALS:
    void shown();
    void closed();

private:
    void makePanel();
    void showPanel(bool wasVisible, bool animated);
    void startCloseMonitor();
    void stopCloseMonitor();
    void endCenteredDrawerPresentation();
    bool animationsAllowedNow() const;
    void setWindowFrame(const QRectF& appKitFrame);
    QRectF mainFrame() const { return m_mainPanel.restingFrame(); }
    QPointF pointer() const;
    void post(const QString& name);
    void animate(const QRectF& from, const QRectF& to, double fromOpacity, double toOpacity, int milliseconds,
                 QEasingCurve curve, std::function<void()> completion);
    // Ends the running animation; a superseded animation's completion still runs, as when it ends.
    void stopAnimation();
    // The running animation's completion, which the next animation then carries on.
    std::function<void()> takeAnimationCompletion();
    // The window was closed by the window system: the next show builds a new one.
    void cleanupAfterClose();

    Configuration m_configuration;
    PanelController& m_mainPanel;
    QPointer<PanelController> m_mainPanelAlive;
    HoverDrawerWindowFactory m_makeWindow;
    std::function<QPointF()> m_mouseLocation;
    NotificationCenter& m_notifications;
    std::unique_ptr<HoverDrawerWindow> m_panel;
    ScheduledTask m_closeTask;
    ScheduledTask m_closeMonitor;
    std::optional<QRectF> m_anchorFrame;
    bool m_hasMouseEnteredDrawer = false;
    int m_presentationGeneration = 0;
    bool m_isClosing = false;
    bool m_isOpening = false;
    std::optional<QRectF> m_pendingExternalFrame;
    std::optional<QRectF> m_pendingAutomaticFrame;
    bool m_isFrameUpdateScheduled = false;
    std::optional<QRectF> m_scheduledFrame;
    bool m_scheduledFrameUpdateAnimates = false;
    std::optional<QRectF> m_resizeTargetFrame;
    int m_resizeGeneration = 0;
    bool m_keepsPanelsOpen = false;
    QPointer<QVariantAnimation> m_animation;
    std::function<void()> m_animationCompletion;
    QRectF m_frame; // the window's frame, AppKit coordinates
};

} // namespace quaymark
