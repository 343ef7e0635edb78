#pragma once

#include "Layout/IconGridGeometry.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Support/RunningAppsList/IconDropZone.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalRunningAppsLayout.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// What the dock row's grid tells the drop zone each time it is laid out: the widget whose
// contents rectangle is the grid's area (origin top-left, y downward), its layout, the central
// state and how a dropped application becomes a tile. The widget stays click-through for the
// zone: the zone only reads its geometry.
struct MainGridDropZoneAnchor {
    // The grid's widget now (the row may build a new one); none when there is none.
    std::function<QWidget*()> view;
    std::function<std::optional<HorizontalRunningAppsLayout>()> layout;
    // The keys of the tiles the grid shows, in their order; empty: every key of the order has a tile.
    std::function<QStringList()> tileKeys;
    QPointer<DockOrderState> state;
    // Adds a dropped application and answers the new tile's key ("s:" + shortcut UUID), or none.
    std::function<std::optional<QString>(const LaunchpadAppDragPayload&)> addQuickApp;
};

// The dock row as a target of the floating icon drags: a dock tile of the row is moved slot by
// slot and committed on drop; an application from the drawer opens a gap and becomes a tile on
// drop. Reorder drags belong to other zones. One instance, registered with the icon drag
// controller. Main thread only.
class MainGridDropZone final : public QObject, public IconDropZone {
    Q_OBJECT
public:
    explicit MainGridDropZone(UnifiedDockOrder& order, QObject* parent = nullptr);

    // Replaces the previous anchor; a gone widget makes the zone answer nothing.
    void updateAnchor(MainGridDropZoneAnchor anchor);
    const MainGridDropZoneAnchor& anchor() const { return m_anchor; }
    std::optional<int> incomingCount() const { return m_incomingCount; }

    // The slot geometry of the grid for `count` items; none without a widget or layout.
    std::optional<IconGridGeometry> geometry(int count) const;
    // The icon square of a slot on screen; none without a visible widget.
    std::optional<QRectF> screenIconFrame(int slot, int count) const;

    QWidget* iconDropWindow() const override;
    std::optional<QRectF> iconDropFrameOnScreen() const override;
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem& item) const override;
    void iconDragMoved(const IconDragItem& item, QPointF screenPoint) override;
    void iconDragExited(const IconDragItem& item) override;
    std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF screenPoint) override;

private:
    // The point in the grid's own coordinates.
    QPointF gridPoint(QPointF screenPoint) const;
    std::optional<HorizontalRunningAppsLayout> currentLayout() const;
    bool isShown() const;
    QWidget* view() const { return m_anchor.view ? m_anchor.view() : nullptr; }

    UnifiedDockOrder& m_order;
    MainGridDropZoneAnchor m_anchor;
    std::optional<int> m_incomingCount;
};

} // namespace quaymark
