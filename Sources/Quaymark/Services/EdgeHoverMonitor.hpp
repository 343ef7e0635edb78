#pragma once

#include "Foundation/Scheduler.hpp"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

class HoverDrawerController;
class PanelController;
class PanelControllerState;

// A short grace period after a panel action: the panel stays while the pointer remains within 2
// points of where the action happened, and for 0.3 s after it first leaves that square.
struct EdgeHoverPanelActionProtectionState {
    std::optional<QPointF> anchor;
    std::optional<QDateTime> deadline;

    bool isProtected(const QPointF& point, const QDateTime& now);
    void clear() { *this = {}; }
};

// The program's own windows that pause edge supervision while they are in use.
struct QuaymarkWindowInteractionCoordinator {
    QSet<QString> activeWindowIDs;
    bool waitsForQuaymarkSurfaceReturn = false;
};

// Opens the main panel when the pointer reaches the band at a screen's left edge, and every
// 0.12 s checks whether the edge-hovered panel and the open drawers still hold the pointer:
// drawers the pointer left are scheduled to close, and the panel hides once nothing holds it.
// The pointer comes from the platform's displays. Main thread.
class EdgeHoverMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kTickInterval{120};
    static constexpr double kBandVerticalMargin = 80;

    EdgeHoverMonitor(PanelController& panel, QObject* parent = nullptr);

    void start(PanelControllerState* state);
    void tick();
    void armPanelActionProtection();

    // Whether a point is in the edge band of a screen frame.
    static bool isInEdgeBand(const QPointF& point, const QRectF& screenFrame, double triggerWidth);

    // A drawer the tick supervises; holds answers whether it keeps the pointer (it schedules the
    // drawer's close itself). Without a test the drawer's shared hit test is used.
    void addDrawer(HoverDrawerController* drawer, std::function<bool(const QPointF&)> holds = {});
    void removeDrawer(HoverDrawerController* drawer);

    // Whether the pointer is over one of the program's visible windows; the default asks Qt.
    std::function<bool(const QPointF&)> isMouseInQuaymarkWindow;
    // Whether the program is the active application; the default asks Qt.
    std::function<bool()> isApplicationActive;

    QuaymarkWindowInteractionCoordinator& windowInteraction() { return m_windowInteraction; }
    std::optional<QRectF> activeEdgeScreenFrame() const { return m_activeEdgeScreenFrame; }
    const EdgeHoverPanelActionProtectionState& panelActionProtection() const { return m_panelActionProtection; }

private:
    struct SupervisedDrawer {
        HoverDrawerController* drawer;
        std::function<bool(const QPointF&)> holds;
    };

    bool panelIsShown() const;
    void showAtEdge(const QRectF& screenFrame, quint32 displayID);

    PanelController& m_panel;
    PanelControllerState* m_state = nullptr;
    ScheduledTask m_timer;
    std::optional<QRectF> m_activeEdgeScreenFrame;
    EdgeHoverPanelActionProtectionState m_panelActionProtection;
    QuaymarkWindowInteractionCoordinator m_windowInteraction;
    QList<SupervisedDrawer> m_drawers;
};

} // namespace quaymark
