#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/Display.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelDisplayReason.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Support/Panel/NotchHoverSession.hpp"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class EdgeStrips;
class HoverDrawerController;
class PanelController;
class PanelControllerState;
class QuaymarkConfigurationStore;

// A short grace period after a panel action: the panel stays while the pointer remains within 2
// points of where the action happened, and for 0.3 s after it first leaves that square.
struct EdgeHoverPanelActionProtectionState {
    std::optional<QPointF> anchor;
    std::optional<QDateTime> deadline;

    bool isProtected(const QPointF& point, const QDateTime& now);
    void clear() { *this = {}; }
};

// Opens the main panel when the pointer reaches the band at a screen's left edge or, with the
// notch option on, the notch region at a screen's top centre (held 1 s after the pointer left it),
// and every 0.12 s checks whether the edge-hovered panel and the open drawers still hold the pointer:
// drawers the pointer left are scheduled to close, and the panel hides once nothing holds it.
// Pointer moves and left drags (the platform's global monitor for other programs' windows, an
// application event filter for ours) open the panel at once, between ticks. The pointer comes
// from the platform's displays. Where the global monitor reports every move, the tick sleeps while
// the panel is hidden and nothing else needs it, and the next pointer event or showing wakes it.
// While the panel shows, it sleeps once two ticks in a row found the same pointer over the same
// panel, drawers and windows with nothing pending; a pointer event, a drawer showing, or a look
// once a second that finds something else (a warped pointer sends no move) wakes it. Where the
// program's windows hear the pointer's crossings (enter and leave, a warp's included), there is
// no such look: those events, a drawer closing, the panel hiding or the screens changing wake it. A hidden
// panel's sleeping tick looks at the edge once a second too, unless the global monitor tells of
// the pointer arriving in the bands by any way (then nothing wakes while nothing moves). Main thread.
class EdgeHoverMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kTickInterval{120};
    static constexpr double kBandVerticalMargin = 80;
    static constexpr quint64 kPointerEventMask = platform::eventMask(platform::GlobalEventType::MouseMoved)
                                                 | platform::eventMask(platform::GlobalEventType::LeftMouseDragged);

    // The global pointer monitor is the platform's installed event monitor, if any.
    // `windowInteraction`: the record of the program's windows in use (the shared one by default).
    explicit EdgeHoverMonitor(PanelController& panel,
                              QuaymarkWindowInteractionCoordinator& windowInteraction = QuaymarkWindowInteractionCoordinator::shared(),
                              QObject* parent = nullptr);
    ~EdgeHoverMonitor() override;

    // The event monitor start() installs the global pointer monitor on (before the first start).
    void setEventMonitor(std::shared_ptr<platform::EventMonitor> events) { m_events = std::move(events); }
    // Whether the program's windows are told of the pointer coming into and out of them by any
    // way, a warp included (the X server's enter and leave events): a resting shown panel then
    // needs no look.
    void setOwnWindowsHearPointerCrossings(bool hears) { m_ownWindowsHearCrossings = hears; }
    // Where the notch option is read (before the first start); without one the notch stays off.
    void setConfigurationStore(QuaymarkConfigurationStore* store) { m_configuration = store; }

    // Restarts the tick; installs the pointer monitors the first time (they stay on later calls).
    void start(PanelControllerState* state);
    void tick();
    void armPanelActionProtection();
    bool hasGlobalPointerMonitor() const { return m_globalMouseMonitor.has_value(); }
    // Whether the tick runs now (it sleeps while nothing can need it).
    bool isTickRunning() const { return m_state && !m_tickAsleep; }
    // Whether the hidden panel's sleeping tick has the global monitor watch the edge bands for
    // the pointer's arrival (then nothing looks at the pointer while it rests).
    bool watchesEdgeArrivals() const { return m_watchesArrivals; }
    // The ticks run so far, and the looks of a resting shown panel.
    quint64 tickCount() const { return m_tickCount; }
    quint64 restCheckCount() const { return m_restCheckCount; }
    static constexpr Duration kRestCheckInterval{1000};

    // Whether a point is in the edge band of a screen frame.
    static bool isInEdgeBand(const QPointF& point, const QRectF& screenFrame, double triggerWidth);

    // A drawer the tick supervises; holds answers whether it keeps the pointer (it schedules the
    // drawer's close itself). Without a test the drawer's shared hit test is used.
    void addDrawer(HoverDrawerController* drawer, std::function<bool(const QPointF&)> holds = {});
    void removeDrawer(HoverDrawerController* drawer);

    // Whether the pointer is over one of the program's visible windows; the default asks Qt.
    std::function<bool(const QPointF&)> isMouseInQuaymarkWindow;
    // Whether the pointer is over an open pop-up menu of the program (a menu reaching past the
    // panel or a drawer holds both); the default asks Qt.
    std::function<bool(const QPointF&)> isMouseOnOpenMenu;
    // Whether the program is the active application (an accessory program can be active with no
    // active window); the default asks Qt for the application state.
    std::function<bool()> isApplicationActive;
    // The application drawer's hit test; unset until that drawer exists (then it holds nothing).
    std::function<bool(const QPointF&)> applicationDrawerHolds;

    // The program's windows in use.
    QuaymarkWindowInteractionCoordinator& windowInteraction() { return *m_windowInteraction; }
    std::optional<QRectF> activeEdgeScreenFrame() const { return m_activeEdgeScreenFrame; }
    const EdgeHoverPanelActionProtectionState& panelActionProtection() const { return m_panelActionProtection; }
    bool isNotchHoverEnabled() const { return m_isNotchHoverEnabled; }
    const QList<NotchRegion>& notchRegions() const { return m_notchRegions; }
    const NotchHoverSession& notchHoverSession() const { return m_notchHoverSession; }

private:
    struct SupervisedDrawer {
        HoverDrawerController* drawer;
        std::function<bool(const QPointF&)> holds;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool panelIsShown() const;
    std::optional<platform::Display> screenContaining(const QPointF& point) const;
    // Opens the panel on the screen when the pointer is in its band (unless it is already open
    // there); answers whether the pointer is in the band.
    bool showAtEdgeIfInBand(const QPointF& mouse, const platform::Display& screen);
    // The fast path of the pointer monitors.
    void showPanelAtEdgeIfNeeded();
    void installPointerMonitors();
    void updateEdgeStrips();
    // The tick stops while the panel is hidden, no drawer shows, no notch session or protection
    // runs and every pointer move is reported; wakeTick starts it again.
    bool tickMaySleep() const;
    // Whether every move is reported and the program's windows hear the pointer's crossings:
    // then a resting shown panel needs no look.
    bool hearsCrossings() const;
    // The tick sleeps with neither its rest check nor the edge's arrivals watching.
    bool restsWithoutALook() const { return m_tickAsleep && !m_watchesArrivals && !m_restCheck.isPending(); }
    void wakeTick();
    // The screens' edge bands (the global monitor's top-left points); none for a centred panel.
    QList<QRectF> edgeBandAreas() const;
    // Asks the global monitor to tell of the pointer arriving in the bands; whether it does.
    bool watchEdgeArrivals();
    void stopWatchingArrivals();
    // What a shown panel's tick looks at; two ticks that see the same one decide the same.
    struct Rest {
        QPointF pointer;
        QRectF reach;
        PanelDisplayReasons reasons;
        QList<bool> drawersHolding; // per visible drawer
        bool applicationDrawerHolds = false;
        bool gestureDrawerVisible = false;
        bool pending = false; // a window in use, a return awaited, a notch session, a protection
        bool operator==(const Rest&) const = default;
    };
    Rest restAt(const QPointF& mouse) const;
    // Whether a shown panel's tick may sleep after seeing this.
    static bool restIsQuiet(const Rest& rest);
    void checkRest();
    // Ends the gesture-opened application drawer's session when the user clicked outside the
    // panel's reach and the drawer; answers whether the drawer still holds the panel, or nothing
    // when the session ended.
    std::optional<bool> superviseGestureDrawer(bool nearPanel, bool appHolds);

    // Notch hover (EdgeHoverNotch.cpp).
    void installNotchObserversIfNeeded();
    void refreshNotchSetting();
    void rebuildNotchRegions();
    // One update of the notch session; may open the panel. True while the session is active.
    bool updateNotchHover(const QPointF& mouse, const QDateTime& now);

    PanelController& m_panel;
    PanelControllerState* m_state = nullptr;
    ScheduledTask m_timer;
    bool m_tickAsleep = false;
    bool m_ownWindowsHearCrossings = false;
    bool m_watchesArrivals = false;
    quint64 m_tickCount = 0;
    quint64 m_restCheckCount = 0;
    std::optional<Rest> m_lastRest;
    ScheduledTask m_restCheck;
    std::optional<NotificationCenter::ObserverId> m_showObserver;
    std::optional<NotificationCenter::ObserverId> m_hideObserver;
    std::shared_ptr<platform::EventMonitor> m_events;
    std::shared_ptr<platform::EventMonitor> m_globalMonitorOwner;
    std::optional<platform::EventMonitor::Token> m_globalMouseMonitor;
    bool m_hasLocalMouseMonitor = false;
    std::optional<QRectF> m_activeEdgeScreenFrame;
    EdgeHoverPanelActionProtectionState m_panelActionProtection;
    QuaymarkWindowInteractionCoordinator* m_windowInteraction;
    QList<SupervisedDrawer> m_drawers;
    QuaymarkConfigurationStore* m_configuration = nullptr;
    bool m_isNotchHoverEnabled = false;
    QList<NotchRegion> m_notchRegions;
    NotchHoverSession m_notchHoverSession;
    QList<NotificationCenter::ObserverId> m_observers;
    QMetaObject::Connection m_screenObserver;
    QMetaObject::Connection m_arrivalScreensObserver;
    // Where the program places its windows itself (XWayland): the strips that bring the pointer
    // at the edge to the program.
    std::unique_ptr<EdgeStrips> m_strips;
};

} // namespace quaymark
