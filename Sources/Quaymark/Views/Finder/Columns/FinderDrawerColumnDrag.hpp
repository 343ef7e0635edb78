#pragma once

#include "Support/Widgets/ReorderHeldSwapRetry.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderReorder.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QGridLayout;
class QWidget;

namespace quaymark {

class FinderDrawerView;

// Dragging a folder column by its title in the tiled layout. While the drag runs the columns on
// show are moved within their grid (never rebuilt: the title under the pointer holds the mouse
// grab), and a rebuild asked for meanwhile waits for the drag's end. A swap held back by the
// reorder's guard is tried again when the guard ends, with the pointer where it rests. Main
// thread only.
class FinderDrawerColumnDrag final : public QObject {
    Q_OBJECT
public:
    explicit FinderDrawerColumnDrag(FinderDrawerView& view, QObject* parent = nullptr);
    // The former columns' readers and trackers go first: they point at this zone.
    ~FinderDrawerColumnDrag() override;

    // The grid the columns of one build stand in, `perRow` to a row; forgets the former columns.
    void setGrid(QGridLayout* grid, int perRow);
    // Registers a column under its root folder's id with its title as the grip.
    void attach(QWidget* column, QWidget* grip, const QString& rootID);

    bool isDragging() const { return m_zone.isDragging(); }
    // While a drag runs: remembers that a rebuild is due and returns true.
    bool defersRebuild();
    FinderDrawerFolderReorder& reorder() { return m_reorder; }

Q_SIGNALS:
    // A folder title drag began.
    void began();
    // The drag ended; the columns are to be built again.
    void ended();

private:
    void followDraft();
    void retryHeldSwap();
    void arrange();
    void detachAll();

    FinderDrawerView& m_view;
    FinderDrawerFolderReorder m_reorder;
    FinderDrawerFolderReorder::Zone m_zone;
    QPointer<QGridLayout> m_grid;
    int m_perRow = 1;
    QHash<QString, QPointer<QWidget>> m_columns;
    // The readers and trackers made for the columns on show.
    QList<QPointer<QObject>> m_attached;
    bool m_rebuildDue = false;
    // The pointer's screen position during the running drag.
    std::function<QPointF()> m_pointer;
    ReorderHeldSwapRetry m_heldSwap;
};

} // namespace quaymark
