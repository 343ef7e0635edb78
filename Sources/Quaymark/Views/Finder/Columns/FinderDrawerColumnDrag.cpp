#include "Views/Finder/Columns/FinderDrawerColumnDrag.hpp"

#include "Foundation/Scheduler.hpp"
#include "Services/Finder/FinderDrawerSettingsText.hpp"
#include "Support/Widgets/ReorderTargetReader.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QGridLayout>

namespace quaymark {

FinderDrawerColumnDrag::FinderDrawerColumnDrag(FinderDrawerView& view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
    reorderZoneUsesWidgets(m_zone);
    m_reorder.folderIDs = [this] {
        QStringList ids;
        for (const FinderDrawerFolder& folder : m_view.folders)
            ids.append(folder.id);
        return ids;
    };
    m_reorder.readSavedOrder = [this] {
        return FinderDrawerSavedFolderOrder{FinderDrawerView::decodedTextList(m_view.sidebarOrderData.value()),
                                            m_view.hasCustomSidebarOrder.value()};
    };
    m_reorder.writeSavedOrder = [this](const QStringList& order) {
        m_view.hasCustomSidebarOrder.setValue(true);
        m_view.sidebarOrderData.setValue(FinderDrawerSettingsText::encode(order));
    };
    m_reorder.now = [this] { return m_view.scheduler().clock().monotonic(); };
    m_reorder.screenFrame = [this](const QString& id) { return reorderTargetScreenFrame(m_zone, id); };
}

FinderDrawerColumnDrag::~FinderDrawerColumnDrag()
{
    detachAll();
}

void FinderDrawerColumnDrag::detachAll()
{
    // Columns of a former build may outlive this object until their deferred deletion.
    for (const QPointer<QObject>& attached : std::exchange(m_attached, {}))
        delete attached.data();
    m_zone.clearViews();
}

void FinderDrawerColumnDrag::setGrid(QGridLayout* grid, int perRow)
{
    m_grid = grid;
    m_perRow = std::max(1, perRow);
    m_columns.clear();
    // The former build's columns wait for their deletion: they are no targets any more.
    detachAll();
}

void FinderDrawerColumnDrag::attach(QWidget* column, QWidget* grip, const QString& rootID)
{
    m_columns.insert(rootID, column);
    m_attached.append(reorderTarget(column, m_zone, rootID));
    m_attached.append(new ReorderDragTracker(
        m_zone, rootID, grip,
        [this](const QString& id) {
            if (!m_reorder.beginFolderDrag(id)) {
                m_reorder.finishFolderDrag();
                return false;
            }
            followDraft();
            Q_EMIT began();
            return true;
        },
        [this](std::function<QPointF()> pointer) {
            m_pointer = pointer;
            FinderDrawerFolderReorder::Zone::Handlers handlers = m_reorder.folderDragHandlers(std::move(pointer));
            auto moved = handlers.moved;
            handlers.moved = [this, moved](const std::optional<QString>& over) {
                moved(over);
                followDraft();
                retryHeldSwap();
            };
            auto restore = handlers.restore;
            handlers.restore = [this, restore] {
                restore();
                followDraft();
            };
            return handlers;
        },
        [this] {
            m_heldSwap.cancel();
            m_pointer = {};
            m_reorder.finishFolderDrag();
            m_view.folderReorderDraft.reset();
            m_view.draggedFolderID.reset();
            m_rebuildDue = false;
            // The grip under the pointer is still handling its release: the rebuild comes later.
            QMetaObject::invokeMethod(this, &FinderDrawerColumnDrag::ended, Qt::QueuedConnection);
        }));
}

bool FinderDrawerColumnDrag::defersRebuild()
{
    if (!m_zone.isDragging())
        return false;
    m_rebuildDue = true;
    return true;
}

void FinderDrawerColumnDrag::followDraft()
{
    m_view.draggedFolderID = m_reorder.draggedFolderID;
    std::optional<QStringList> draft;
    if (m_reorder.folderReorder && m_reorder.folderReorder->draft().contains(FinderDrawerFolderReorder::kSection))
        draft = m_reorder.displayedOrder();
    if (draft == m_view.folderReorderDraft)
        return;
    m_view.folderReorderDraft = draft;
    arrange();
}

void FinderDrawerColumnDrag::retryHeldSwap()
{
    m_heldSwap.schedule(m_view.scheduler(), this, m_reorder.heldSwapUntil, m_zone, m_pointer);
}

void FinderDrawerColumnDrag::arrange()
{
    if (!m_grid)
        return;
    // The columns keep their widgets; only their cells follow the order shown.
    int index = 0;
    for (const FinderDrawerFolder& root : m_view.displayedRootFolders()) {
        QWidget* column = m_columns.value(root.id);
        if (!column)
            continue;
        m_grid->removeWidget(column);
        m_grid->addWidget(column, index / m_perRow, index % m_perRow, Qt::AlignLeft | Qt::AlignTop);
        ++index;
    }
    m_grid->activate();
}

} // namespace quaymark
