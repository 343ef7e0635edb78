// Dragging a tile to reorder the strip: the drag's start, its moves and its drop, and the drop
// area other drags go through.

#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppTileDrop.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>

#include <cmath>

namespace quaymark {

bool HorizontalTileStrip::eventFilter(QObject* watched, QEvent* event)
{
    // Escape abandons a drag wherever the keyboard is.
    if (m_reorder && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        finishDrag();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool HorizontalTileStrip::allowsReorder() const
{
    return m_model != nullptr;
}

void HorizontalTileStrip::setTileShakeOffset(const QString& key, double offset)
{
    // The last frame of a shake comes back to rest up to rounding.
    if (std::abs(offset) < 1e-6)
        offset = 0;
    if (m_shakeOffsets.value(key) == offset)
        return;
    if (offset == 0)
        m_shakeOffsets.remove(key);
    else
        m_shakeOffsets.insert(key, offset);
    const qsizetype index = m_tileKeys.indexOf(key);
    if (index >= 0)
        update(tilePaintArea(int(index)).adjusted(-8, 0, 8, 0));
}

QStringList HorizontalTileStrip::draftOrder() const
{
    return m_reorder ? m_reorder->draft().value(RunningAppTileDrop::appsSection) : QStringList{};
}

void HorizontalTileStrip::beginDrag(const RunningAppInfo& app, std::optional<QPoint> grabPoint)
{
    if (m_reorder || !allowsReorder())
        return;
    QStringList saved;
    for (const auto& tile : sourceApps())
        saved.append(tile.id);
    auto session = RunningAppTileDrop::begin(app.id, saved);
    if (!session)
        return;
    // The pointer belongs to the drag now: the hover ends, and the icon leaves its place to
    // follow the pointer.
    setHovered(-1);
    hideTooltip();
    if (!grabPoint && m_pressedAppID && *m_pressedAppID == app.id)
        grabPoint = m_pressPoint;
    presentDragImage(app, grabPoint);
    m_draggedAppID = app.id;
    m_dropTargetAppID = app.id;
    m_dragPayload = QuaymarkDragProvider::runningAppPasteboardItem(app);
    m_reorder = std::move(session);
    if (followsDockOrder()) {
        m_draggedKey = tileKeyOf(app.id);
        if (m_draggedKey)
            m_dockOrder->session().begin(*m_draggedKey, m_dockState);
    }
    qApp->installEventFilter(this);
    setCursor(Qt::ClosedHandCursor);
    reload();
    Q_EMIT dragActiveChanged(true);
}

void HorizontalTileStrip::moveDraggedApp(int insertionIndex)
{
    // The tiles glide to their new places (when motion is allowed) on the reload.
    if (followsDockOrder()) {
        if (m_reorder && m_draggedKey)
            m_dockOrder->session().moveDragged(dockSlot(insertionIndex));
        return;
    }
    if (RunningAppTileDrop::moveDraggedHorizontalApp(m_reorder, insertionIndex, m_dropTargetAppID))
        reload();
}

bool HorizontalTileStrip::commitDrop()
{
    if (!m_reorder)
        return false;
    if (followsDockOrder()) {
        // The dock order saves its draft; a dragged temporary application is kept in the Dock.
        DockOrderDragSession& session = m_dockOrder->session();
        const bool saved = m_draggedKey && session.draggedKey() == m_draggedKey && session.draft();
        if (saved)
            session.commit();
        finishDrag();
        return saved;
    }
    // The drop is replayed on the strip as the saved order shows it now, then folded into the
    // saved order: ids of applications that quit drop out, the others keep their slots.
    QStringList latest;
    for (const auto& app : sourceApps())
        latest.append(app.id);
    const QStringList saved = m_model ? m_model->inputs().horizontalOrder : QStringList{};
    const QList<RunningAppInfo> running = m_model ? m_model->inputs().runningApps : QList<RunningAppInfo>{};
    const auto outcome = RunningAppTileDrop::commitRunningAppDrop(m_reorder, latest, saved, running);
    if (outcome.orderToWrite) {
        const QStringList order = *outcome.orderToWrite;
        m_panelFontSize.configurationStore().updateConfiguration(
            [&](QuaymarkConfiguration& configuration) { configuration.runningApps.horizontalOrder = order; });
    }
    finishDrag();
    return outcome.hadResult;
}

void HorizontalTileStrip::followDrag(QPointF point, QPointF global)
{
    if (!m_reorder)
        return;
    if (m_dragImage)
        m_dragImage->follow(global);
    // Off the strip the dock order's tile leaves the row, which closes up behind it.
    if (followsDockOrder() && !rect().contains(point.toPoint()))
        m_dockOrder->session().dragLeftGrid();
    else if (m_dragPayload)
        runningAppDropTarget([this](QPointF p) { return std::optional<int>(insertionIndexAt(p)); })
            .update(*m_dragPayload, point, global);
}

bool HorizontalTileStrip::dropDrag(QPointF point)
{
    // Dropped over the strip: the drop area places and saves it; anywhere else the order stays.
    bool saved = false;
    if (m_reorder && rect().contains(point.toPoint()) && m_dragPayload)
        saved = runningAppDropTarget([this](QPointF p) { return std::optional<int>(insertionIndexAt(p)); })
                    .perform(*m_dragPayload, point);
    finishDrag();
    return saved;
}

int HorizontalTileStrip::insertionIndexAt(QPointF point) const
{
    return std::min(m_layout.insertionIndex(gridPoint(point), gridWidth()), int(m_apps.size()));
}

NativeReorderDrop HorizontalTileStrip::runningAppDropTarget(std::function<std::optional<int>(QPointF)> horizontalInsertionIndex)
{
    QPointer<HorizontalTileStrip> self(this);
    // The slot is worked out first; a drag that is not this strip's tile drag is refused.
    auto slotFor = [self, horizontalInsertionIndex](const QMimeData& data, QPointF point) -> std::optional<int> {
        const std::optional<int> slot = horizontalInsertionIndex ? horizontalInsertionIndex(point) : std::nullopt;
        if (!self || !RunningAppTileDrop::acceptsDrag(self->m_draggedAppID, self->m_reorder, data) || !slot)
            return std::nullopt;
        return slot;
    };
    NativeReorderDrop drop;
    drop.types = {QuaymarkDragProvider::quaymarkRunningAppType};
    drop.update = [self, slotFor](const QMimeData& data, QPointF point, QPointF) {
        const std::optional<int> slot = slotFor(data, point);
        if (!slot)
            return Qt::IgnoreAction;
        self->moveDraggedApp(*slot);
        return Qt::MoveAction;
    };
    drop.perform = [self, slotFor](const QMimeData& data, QPointF point) {
        const std::optional<int> slot = slotFor(data, point);
        if (!slot)
            return false;
        self->moveDraggedApp(*slot);
        self->commitDrop();
        return true;
    };
    return drop;
}

void HorizontalTileStrip::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void HorizontalTileStrip::dragMoveEvent(QDragMoveEvent* event)
{
    const NativeReorderDrop drop
        = runningAppDropTarget([this](QPointF p) { return std::optional<int>(insertionIndexAt(p)); });
    const QMimeData* data = event->mimeData();
    if (!data || !drop.accepts(*data)
        || drop.update(*data, event->position(), QPointF(mapToGlobal(event->position()))) != Qt::MoveAction) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void HorizontalTileStrip::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void HorizontalTileStrip::dropEvent(QDropEvent* event)
{
    const NativeReorderDrop drop
        = runningAppDropTarget([this](QPointF p) { return std::optional<int>(insertionIndexAt(p)); });
    const QMimeData* data = event->mimeData();
    if (!data || !drop.accepts(*data) || !drop.perform(*data, event->position())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

std::optional<QRectF> HorizontalTileStrip::dragImageFrame() const
{
    if (!m_dragImage || !m_dragImage->isPresented())
        return std::nullopt;
    return m_dragImage->imageFrame();
}

void HorizontalTileStrip::finishDrag()
{
    m_pressedAppID.reset();
    if (m_dragImage)
        m_dragImage->dismiss();
    if (!m_reorder && !m_draggedAppID)
        return;
    const bool wasDragging = m_reorder.has_value();
    // A tile that travelled as an application ends the application drag it marked.
    const bool carriedApp = m_dragPayload && m_dragPayload->hasFormat(QuaymarkPasteboardTypes::launchpadApp);
    if (const auto key = std::exchange(m_draggedKey, std::nullopt);
        key && m_dockOrder && m_dockOrder->session().draggedKey() == key) {
        m_dockOrder->session().restoreOrigin();
        m_dockOrder->session().finish(*key);
    }
    m_reorder.reset();
    m_draggedAppID.reset();
    m_dropTargetAppID.reset();
    m_dragPayload.reset();
    if (carriedApp)
        QuaymarkDragSession::shared().finishLaunchpadAppDrag();
    qApp->removeEventFilter(this);
    unsetCursor();
    reload();
    if (wasDragging)
        Q_EMIT dragActiveChanged(false);
}

} // namespace quaymark
