#pragma once

#include "Foundation/Scheduler.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/RunningAppsList/IconDropZone.hpp"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace quaymark {

class Animator;
class NotificationCenter;

// What the icon drags use of the program; empty members take the defaults named.
struct IconDragEnvironment {
    Scheduler* scheduler = nullptr;          // null: a Qt scheduler of the controller's own
    NotificationCenter* notifications = nullptr; // null: the shared one
    std::function<bool()> motionAllowed;     // empty: QuaymarkMotion::smallAnimationsAllowed
    std::function<QPointF()> pointerLocation; // empty: QCursor::pos
    // The program's windows, front-most first; empty: the active window, then none ranked.
    std::function<QList<QWidget*>()> windowsFrontToBack;
    std::function<void()> hideNameTooltip;   // empty: the shared app-name tooltip hides
    // A dock tile's drag that flies back puts the tile back where it started in the dock order
    // (the order's restoreOrigin), after the drag's own onFlyBack.
    std::function<void(const QString& tileKey)> dockTileFlyBack;
};

// The single controller of custom icon drags: it follows the pointer with a floating icon, tells
// the registered drop zone under the pointer about the drag and ends it on release (land in the
// zone that takes it, else fly back), Escape (fly back) or the main panel hiding (cancel). Points
// are in Qt global coordinates. Main thread only.
class IconDragController final : public QObject {
    Q_OBJECT
public:
    // The drag in progress.
    struct Session {
        IconDragItem item;
        QRectF originFrame;
        QSizeF baseSize;
        QPointF grabPoint{0.5, 0.5}; // fraction of the icon under the pointer, from its top left
        std::function<void()> onFlyBack;
        std::function<void(bool committed)> onEnd;
        IconDropZone* zone = nullptr; // the zone under the pointer; valid while zoneLifetime lives
        QPointer<QObject> zoneLifetime;
    };

    // Registered zones at most; a further registration replaces the oldest.
    static constexpr int kMaximumZones = 64;
    // Landings still animating at most; a further one finishes the oldest at once.
    static constexpr int kMaximumLandings = 8;
    static constexpr double kLandingSeconds = 0.18;
    static constexpr double kOrderOutDelaySeconds = 0.03;
    static inline const QString panelDidHideNotification = QStringLiteral("Quaymark.panelDidHide");

    static IconDragController& shared();
    explicit IconDragController(IconDragEnvironment environment = {});
    ~IconDragController() override;
    void setEnvironment(IconDragEnvironment environment);

    // True while a custom icon drag runs or lands.
    static bool isDragging();
    static void setDragging(bool dragging);

    // Zones are held weakly: `lifetime` going away unregisters the zone. Registering a zone again
    // moves it to the end of the order.
    void registerZone(IconDropZone* zone, QObject* lifetime);
    void unregisterZone(IconDropZone* zone);
    bool isRegistered(const IconDropZone* zone) const;
    int zoneCount() const;

    // Starts a drag of `item` whose image stands at `frame` (global coordinates): any earlier drag
    // is cancelled, the name tooltip hidden, the floating icon shown and the pointer followed.
    void begin(const IconDragItem& item, const QPixmap& image, const QRectF& frame,
               std::optional<double> backdropCornerRadius, std::function<void()> onFlyBack,
               std::function<void(bool committed)> onEnd);

    std::optional<Session> session;

    // Ends a running drag at once: the zone hears an exit, the end callback gets false.
    void cancelImmediately();
    void showWindow(const QPixmap& image, const QRectF& frame, std::optional<double> backdropCornerRadius);
    // Follows the mouse through an application event filter: moves move the icon, a release drops
    // it, Escape flies it back; the main panel hiding cancels it.
    void startTracking();
    bool isTracking() const { return m_tracking; }
    // The zone that takes a point: among the zones whose frame holds it, the one in the front-most
    // window, else the one registered first.
    IconDropZone* zoneAt(QPointF screenPoint);
    void moved(QPointF screenPoint);
    // The release at a point: the zone there may take the icon; otherwise it flies back.
    void released(QPointF screenPoint);
    void drop(QPointF screenPoint) { released(screenPoint); }
    void flyBack();

    IconDragWindow* window() const { return m_window; }
    // Landings still animating.
    int landingCount() const { return int(m_landings.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Registration {
        IconDropZone* zone = nullptr;
        QPointer<QObject> lifetime;
    };
    struct Landing;
    IconDropZone* recordedZone() const;
    void land(const QRectF& target, bool committed, std::function<void()> commit);
    void finishLanding(Landing* landing, bool orderOutNow = false);
    void stopTracking();
    void endDraggingIfIdle();
    void orderOutLater(QPointer<IconDragWindow> window);
    Scheduler& scheduler();
    bool motionAllowed() const;
    QPointF pointerLocation() const;
    int windowRank(const IconDropZone* zone, const QList<QWidget*>& order) const;

    IconDragEnvironment m_environment;
    std::unique_ptr<Scheduler> m_ownScheduler;
    QList<Registration> m_zones;
    QPointer<IconDragWindow> m_window;
    std::list<std::unique_ptr<Landing>> m_landings;
    QList<QPointer<IconDragWindow>> m_leaving; // ordered out a moment after their last step
    std::unique_ptr<QObject> m_panelHideContext;
    bool m_tracking = false;
};

} // namespace quaymark
