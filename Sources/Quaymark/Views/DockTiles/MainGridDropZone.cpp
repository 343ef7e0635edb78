#include "Views/DockTiles/MainGridDropZone.hpp"

#include <algorithm>

namespace quaymark {

MainGridDropZone::MainGridDropZone(UnifiedDockOrder& order, QObject* parent)
    : QObject(parent)
    , m_order(order)
{
}

void MainGridDropZone::updateAnchor(MainGridDropZoneAnchor anchor)
{
    m_anchor = std::move(anchor);
}

std::optional<HorizontalRunningAppsLayout> MainGridDropZone::currentLayout() const
{
    return m_anchor.layout ? m_anchor.layout() : std::nullopt;
}

bool MainGridDropZone::isShown() const
{
    QWidget* view = this->view();
    return view && view->window() && view->window()->isVisible() && view->isVisible();
}

std::optional<IconGridGeometry> MainGridDropZone::geometry(int count) const
{
    const std::optional<HorizontalRunningAppsLayout> layout = currentLayout();
    if (!view() || !layout)
        return std::nullopt;
    HorizontalRunningAppsLayout sized = *layout;
    sized.appCount = count;
    const auto columns = sized.columns(view()->contentsRect().width());
    const int count1 = std::max(1, columns.count);
    return IconGridGeometry(count1, layout->iconSize, layout->itemHeight, count1 < 2 ? 0 : columns.gap, layout->rowSpacing);
}

QPointF MainGridDropZone::gridPoint(QPointF screenPoint) const
{
    QWidget* view = this->view();
    const QPointF local = view->mapFromGlobal(screenPoint);
    return local - QPointF(view->contentsRect().topLeft());
}

std::optional<QRectF> MainGridDropZone::screenIconFrame(int slot, int count) const
{
    const std::optional<HorizontalRunningAppsLayout> layout = currentLayout();
    const std::optional<IconGridGeometry> grid = geometry(count);
    if (!isShown() || !layout || !grid)
        return std::nullopt;
    const QRectF cell = grid->cellFrame(slot);
    const QPointF corner = cell.topLeft() + QPointF(view()->contentsRect().topLeft());
    return QRectF(QPointF(view()->mapToGlobal(corner)), QSizeF(layout->iconSize, layout->iconSize));
}

QWidget* MainGridDropZone::iconDropWindow() const
{
    QWidget* shown = view();
    return shown ? shown->window() : nullptr;
}

std::optional<QRectF> MainGridDropZone::iconDropFrameOnScreen() const
{
    if (!isShown())
        return std::nullopt;
    QWidget* view = this->view();
    return QRectF(QPointF(view->mapToGlobal(QPoint(0, 0))), QSizeF(view->size()));
}

std::optional<QSizeF> MainGridDropZone::iconDragDisplaySize(const IconDragItem& item) const
{
    const std::optional<HorizontalRunningAppsLayout> layout = currentLayout();
    if (item.kind != IconDragItem::Kind::quickApp || !layout)
        return std::nullopt;
    return QSizeF(layout->iconSize, layout->iconSize);
}

void MainGridDropZone::iconDragMoved(const IconDragItem& item, QPointF screenPoint)
{
    if (!m_anchor.state || !view() || !view()->window())
        return;
    const QPointF point = gridPoint(screenPoint);
    DockOrderDragSession& session = m_order.session();
    switch (item.kind) {
    case IconDragItem::Kind::dockTile: {
        if (session.draggedKey() != item.key || !session.draft())
            return;
        const int count = int(session.draft()->size());
        if (const auto grid = geometry(count))
            session.moveDragged(int(grid->slot(point, count)));
        return;
    }
    case IconDragItem::Kind::quickApp: {
        // The grid lays out the tiles it shows and the gap; keys without a tile take no cell.
        const std::optional<QStringList> shown =
            m_anchor.tileKeys ? std::optional<QStringList>(m_anchor.tileKeys()) : std::nullopt;
        const int tiles = shown ? int(shown->size()) : int(m_order.currentKeys(m_anchor.state->dockOrderInputs()).size());
        const int count = m_incomingCount.value_or(tiles + 1);
        m_incomingCount = count;
        if (const auto grid = geometry(count))
            session.showIncoming(int(grid->slot(point, count)), m_anchor.state, shown);
        return;
    }
    case IconDragItem::Kind::reorder:
        return;
    }
}

void MainGridDropZone::iconDragExited(const IconDragItem& item)
{
    switch (item.kind) {
    case IconDragItem::Kind::dockTile:
        m_order.session().dragLeftGrid();
        return;
    case IconDragItem::Kind::quickApp:
        m_incomingCount.reset();
        m_order.session().hideIncoming();
        return;
    case IconDragItem::Kind::reorder:
        return;
    }
}

std::optional<IconDrop> MainGridDropZone::iconDragDropped(const IconDragItem& item, QPointF screenPoint)
{
    iconDragMoved(item, screenPoint);
    DockOrderDragSession& session = m_order.session();
    switch (item.kind) {
    case IconDragItem::Kind::dockTile: {
        const std::optional<int> slot = session.draggedSlot();
        if (session.draggedKey() != item.key || !slot || !session.draft())
            return std::nullopt;
        const std::optional<QRectF> landing = screenIconFrame(*slot, int(session.draft()->size()));
        if (!landing)
            return std::nullopt;
        QPointer<UnifiedDockOrder> order(&m_order);
        return IconDrop{*landing, [order] {
                            if (order)
                                order->session().commit();
                        }};
    }
    case IconDragItem::Kind::quickApp: {
        const std::optional<int> index = session.incomingIndex();
        const std::optional<int> count = m_incomingCount;
        const std::optional<QRectF> landing = (index && count) ? screenIconFrame(*index, *count) : std::nullopt;
        if (!m_anchor.state || !landing || !m_anchor.addQuickApp || !item.payload) {
            session.hideIncoming();
            m_incomingCount.reset();
            return std::nullopt;
        }
        m_incomingCount.reset();
        QPointer<UnifiedDockOrder> order(&m_order);
        QPointer<DockOrderState> state = m_anchor.state;
        auto add = m_anchor.addQuickApp;
        const LaunchpadAppDragPayload payload = *item.payload;
        return IconDrop{*landing, [order, state, add, payload] {
                            const std::optional<QString> key = add(payload);
                            if (!order)
                                return;
                            if (key)
                                order->session().placeIncoming(*key, state);
                            else
                                order->session().hideIncoming();
                        }};
    }
    case IconDragItem::Kind::reorder:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quaymark
