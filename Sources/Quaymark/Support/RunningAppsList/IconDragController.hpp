#pragma once

#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/RunningAppsList/IconDropZone.hpp"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <optional>

namespace quaymark {

// The single controller of custom icon drags: it follows the pointer with a floating icon, tells
// the registered drop zone under the pointer about the drag and ends it on release (drop) or
// Escape (fly back). Points are in Qt global coordinates. Main thread only.
class IconDragController final : public QObject {
    Q_OBJECT
public:
    // The drag in progress, assigned by the starter.
    struct Session {
        IconDragItem item;
        QRectF originFrame;
        QSizeF baseSize;
        QPointF grabPoint{0.5, 0.5}; // fraction of the icon under the pointer
        std::function<void()> onFlyBack;
        std::function<void(bool committed)> onEnd;
        IconDropZone* zone = nullptr; // the zone under the pointer; valid while zoneLifetime lives
        QPointer<QObject> zoneLifetime;
    };

    // Registered zones at most; a further registration replaces the oldest.
    static constexpr int kMaximumZones = 64;

    static IconDragController& shared();
    IconDragController() = default;
    ~IconDragController() override;

    // True while a custom icon drag runs; set by the starter, cleared when a drag ends.
    static bool isDragging();
    static void setDragging(bool dragging);

    // Zones are held weakly: `lifetime` going away unregisters the zone.
    void registerZone(IconDropZone* zone, QObject* lifetime);
    void unregisterZone(IconDropZone* zone);
    bool isRegistered(const IconDropZone* zone) const;

    std::optional<Session> session;

    // Ends a running drag at once: the zone hears an exit, the end callback gets false.
    void cancelImmediately();
    void showWindow(const QPixmap& image, const QRectF& frame, std::optional<double> backdropCornerRadius);
    // Follows the mouse: moves move the icon, a release drops it, Escape flies it back.
    void startTracking();
    void moved(QPointF screenPoint);
    // The release at a point: the zone there may take the icon; otherwise it flies back.
    void drop(QPointF screenPoint);
    void flyBack();

    IconDragWindow* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Registration {
        IconDropZone* zone = nullptr;
        QPointer<QObject> lifetime;
    };
    IconDropZone* zoneAt(QPointF screenPoint);
    void finish(bool committed);
    void stopTracking();

    QList<Registration> m_zones;
    QPointer<IconDragWindow> m_window;
    bool m_tracking = false;
};

} // namespace quaymark
