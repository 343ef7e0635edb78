#include "Views/Finder/FileList/FinderDrawerFileListCoordinator.hpp"

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Views/Finder/FileList/FinderDrawerFileDropRules.hpp"
#include "Views/Finder/FinderDrawerPresentation.hpp"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace quaymark {


FinderDrawerFileListCoordinator::FinderDrawerFileListCoordinator(Scheduler* scheduler, QWidget* parent)
    : QObject(parent)
    , m_ownScheduler(scheduler ? nullptr : std::make_unique<QtScheduler>())
    , m_scheduler(scheduler ? *scheduler : *m_ownScheduler)
    , m_table(new FinderDrawerTableView(parent))
{
    m_table->eventHandler = this;
    currentModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    isPreviewRenameFieldFocused = [] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && focus->objectName() == FinderDrawerPresentation::previewRenameFieldIdentifier;
    };
    fileSystemExecutor = [](QObject* context, std::function<std::optional<bool>()> work,
                            std::function<void(std::optional<bool>)> deliver) {
        QPointer<QObject> guard(context);
        SerialQueue::runConcurrently([guard, work = std::move(work), deliver = std::move(deliver)] {
            const std::optional<bool> result = work();
            if (!guard)
                return;
            QMetaObject::invokeMethod(guard.data(), [deliver, result] { deliver(result); }, Qt::QueuedConnection);
        });
    };
}

FinderDrawerFileListCoordinator::~FinderDrawerFileListCoordinator()
{
    cancelHoverPreview();
    if (m_table)
        m_table->eventHandler = nullptr;
}

void FinderDrawerFileListCoordinator::update(FinderDrawerFileListView view)
{
    m_parent = std::move(view);
    if (!m_table)
        return;
    m_table->setDensity(m_parent.density);
    m_table->folderURL = m_parent.currentFolderURL;
    updateItemsAndSelection();
}

void FinderDrawerFileListCoordinator::updateItemsAndSelection()
{
    QList<FinderDrawerFileListRow> rows = FinderDrawerFileListRows::build(m_parent.items, m_parent.sections);
    QStringList ids = FinderDrawerFileListRows::ids(rows);
    if (ids == m_renderedItemIDs && m_renderedFolderID == m_parent.currentFolderID) {
        // Same rows: only their contents may have changed; the visible refresh shows them.
        m_table->setRows(std::move(rows));
    } else {
        cancelHoverPreview();
        m_table->cancelHoverForScrolling();
        m_lastReportedContentHeight.reset();
        m_renderedFolderID = m_parent.currentFolderID;
        m_renderedItemIDs = std::move(ids);
        m_isApplyingSelection = true;
        m_table->setRows(std::move(rows));
        m_isApplyingSelection = false;
        ++m_reloadCount;
    }
    syncSelection();
    checkPendingRename();
    reportContentHeight();
}

void FinderDrawerFileListCoordinator::syncSelection()
{
    m_isApplyingSelection = true;
    FinderDrawerRowSet target;
    const QList<FinderDrawerFileListRow>& rows = m_table->rows();
    if (!m_parent.selectedItemIDs.isEmpty())
        for (int row = 0; row < rows.size(); ++row)
            if (!rows.at(row).isGroup() && m_parent.selectedItemIDs.contains(rows.at(row).item.id))
                target.insert(row);
    if (m_table->selectedRows() != target)
        cancelHoverPreview();
    m_table->selectRows(target);
    if (m_parent.revealsSelection && target.size() == 1)
        m_table->scrollRowToVisible(*target.begin());
    updateVisibleCells();
    m_isApplyingSelection = false;
}

void FinderDrawerFileListCoordinator::updateVisibleCells()
{
    QHash<QString, QList<int>> labels;
    if (m_parent.callbacks.labelNumbersForTags) {
        const QList<FinderDrawerFileListRow>& rows = m_table->rows();
        const QRectF visible = m_table->visibleRect();
        for (int row = std::max(m_table->rowAt(QPointF(0, visible.top())), 0); row < rows.size(); ++row) {
            if (m_table->rowRect(row).top() > visible.bottom())
                break;
            const FinderDrawerFileListRow& entry = rows.at(row);
            if (!entry.isGroup())
                labels.insert(entry.item.id,
                              m_parent.callbacks.labelNumbersForTags(entry.item.tagNames, entry.item.labelNumber));
        }
    }
    m_table->setCellStyle(m_parent.fontSize, std::move(labels));
}

void FinderDrawerFileListCoordinator::selectionDidChange()
{
    if (m_isApplyingSelection || !m_table)
        return;
    cancelHoverPreview();
    const QList<FinderDrawerFileItem> items = FinderDrawerFileListRows::items(m_table->rows(), m_table->selectedRows());
    QSet<QString> ids;
    for (const FinderDrawerFileItem& item : items)
        ids.insert(item.id);
    m_parent.selectedItemIDs = ids;
    if (m_parent.setSelectedItemIDs)
        m_parent.setSelectedItemIDs(ids);
    updateVisibleCells();
    if (m_table->pressRules().isTracking() || m_table->pressRules().isNativeFileDragActive()) {
        m_hasDeferredSelection = true;
        return;
    }
    m_hasDeferredSelection = false;
    if (m_parent.callbacks.selectItems)
        m_parent.callbacks.selectItems(items);
}

void FinderDrawerFileListCoordinator::finishedTracking()
{
    if (!m_table || m_table->pressRules().isNativeFileDragActive() || !m_hasDeferredSelection)
        return;
    m_hasDeferredSelection = false;
    if (m_parent.callbacks.selectItems)
        m_parent.callbacks.selectItems(FinderDrawerFileListRows::items(m_table->rows(), m_table->selectedRows()));
}

void FinderDrawerFileListCoordinator::primaryClick(int row, Qt::KeyboardModifiers modifiers)
{
    if (!m_table || (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
        return;
    const FinderDrawerFileItem* item = FinderDrawerFileListRows::itemAt(m_table->rows(), row);
    if (!item)
        return;
    const FinderDrawerFileItem clicked = *item;
    if (clicked.isDirectory) {
        if (m_parent.callbacks.enterFolder)
            m_parent.callbacks.enterFolder(clicked);
    } else if (m_parent.callbacks.clickFile) {
        m_parent.callbacks.clickFile(clicked);
    }
}

void FinderDrawerFileListCoordinator::doubleClick()
{
    if (!m_table)
        return;
    const QList<FinderDrawerFileItem> items = FinderDrawerFileListRows::items(m_table->rows(), m_table->selectedRows());
    if (items.isEmpty())
        return;
    if (items.size() == 1 && items.first().isDirectory) {
        if (m_parent.callbacks.enterFolder)
            m_parent.callbacks.enterFolder(items.first());
        return;
    }
    QList<QUrl> urls;
    for (const FinderDrawerFileItem& item : items)
        urls.append(item.url);
    if (m_parent.callbacks.openItems)
        m_parent.callbacks.openItems(urls);
}

void FinderDrawerFileListCoordinator::contextMenu(const QPoint& globalPos)
{
    if (!m_table || !m_parent.contextMenu)
        return;
    const QList<FinderDrawerFileItem> items = FinderDrawerFileListRows::items(m_table->rows(), m_table->selectedRows());
    m_parent.contextMenu(items, globalPos);
}

void FinderDrawerFileListCoordinator::cancelHoverPreview()
{
    if (m_hoverPreviewTask)
        m_scheduler.cancel(m_hoverPreviewTask);
    m_hoverPreviewTask = 0;
}

bool FinderDrawerFileListCoordinator::isHoverPreviewAllowed() const
{
    if (!m_table)
        return false;
    const FinderDrawerTablePressRules& rules = m_table->pressRules();
    if (rules.isTracking() || rules.isNativeFileDragActive() || m_table->selectedRows().size() > 1 ||
        m_parent.selectedItemIDs.size() >= 2 || m_editingItemID || m_parent.pendingRenameItemID)
        return false;
    if (isPreviewRenameFieldFocused && isPreviewRenameFieldFocused())
        return false;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    const Qt::KeyboardModifiers held = currentModifiers ? currentModifiers() : Qt::KeyboardModifiers();
    return !(held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void FinderDrawerFileListCoordinator::hoveredRowDidChange(int row)
{
    cancelHoverPreview();
    if (!m_parent.callbacks.hoverItem || !m_table)
        return;
    const FinderDrawerFileItem* item = FinderDrawerFileListRows::itemAt(m_table->rows(), row);
    if (!item || item->isDirectory || !isHoverPreviewAllowed())
        return;
    const QString folderID = m_parent.currentFolderID;
    const FinderDrawerFileItem hovered = *item;
    m_hoverPreviewTask = m_scheduler.after(kHoverPreviewDelay, this, [this, folderID, row, hovered] {
        m_hoverPreviewTask = 0;
        if (!m_table || !m_table->window() || !m_table->isVisible() || m_parent.currentFolderID != folderID)
            return;
        const FinderDrawerFileItem* now = FinderDrawerFileListRows::itemAt(m_table->rows(), row);
        if (!now || now->id != hovered.id || !isHoverPreviewAllowed())
            return;
        if (m_parent.callbacks.hoverItem)
            m_parent.callbacks.hoverItem(hovered);
    });
}

void FinderDrawerFileListCoordinator::reportContentHeight()
{
    if (!m_parent.callbacks.contentHeightDidChange || !m_table)
        return;
    const double height = m_table->rows().isEmpty() ? 0 : m_table->contentHeight();
    if (m_lastReportedContentHeight == height)
        return;
    m_lastReportedContentHeight = height;
    const QString folderID = m_parent.currentFolderID;
    QMetaObject::invokeMethod(this, [this, folderID, height] {
        if (m_parent.currentFolderID != folderID || m_lastReportedContentHeight != height)
            return;
        if (m_parent.callbacks.contentHeightDidChange)
            m_parent.callbacks.contentHeightDidChange(height);
    }, Qt::QueuedConnection);
}

void FinderDrawerFileListCoordinator::checkPendingRename()
{
    if (m_parent.pendingRenameItemID && m_parent.startPendingRename)
        m_parent.startPendingRename();
}

void FinderDrawerFileListCoordinator::clearPendingRenameItemID()
{
    m_parent.pendingRenameItemID.reset();
    if (m_parent.clearPendingRenameItemID)
        m_parent.clearPendingRenameItemID();
}

void FinderDrawerFileListCoordinator::setRenamingItem(std::optional<QString> itemID)
{
    m_editingItemID = itemID;
    if (!m_table)
        return;
    std::optional<int> renaming;
    if (itemID) {
        cancelHoverPreview();
        const QList<FinderDrawerFileListRow>& rows = m_table->rows();
        for (int row = 0; row < rows.size() && !renaming; ++row)
            if (!rows.at(row).isGroup() && rows.at(row).item.id == *itemID)
                renaming = row;
    }
    m_table->setRenamingRow(renaming);
}

void FinderDrawerFileListCoordinator::dropFiles(const QList<QUrl>& urls, const QUrl& destination,
                                                Qt::KeyboardModifiers modifiers, bool fromInsideProgram)
{
    if (!m_parent.callbacks.performFileOperation || urls.isEmpty())
        return;
    const bool decided = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) || !fromInsideProgram;
    if (decided || !fileSystemExecutor) {
        m_parent.callbacks.performFileOperation(
            urls, destination, FinderDrawerFileDropRules::copies(modifiers, fromInsideProgram, std::nullopt));
        return;
    }
    // Within the program: a move on one file system, a copy across (read off the main thread).
    fileSystemExecutor(
        this, [urls, destination] { return FinderDrawerFileDropRules::sameFileSystem(urls, destination); },
        [this, urls, destination](std::optional<bool> same) {
            if (m_parent.callbacks.performFileOperation)
                m_parent.callbacks.performFileOperation(urls, destination,
                                                        FinderDrawerFileDropRules::copies({}, true, same));
        });
}

} // namespace quaymark
