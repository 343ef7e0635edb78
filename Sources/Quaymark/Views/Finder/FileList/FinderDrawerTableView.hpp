#pragma once

#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Views/Finder/FileList/FinderDrawerFileCellLayout.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListRow.hpp"
#include "Views/Finder/FileList/FinderDrawerFileScrollRouting.hpp"
#include "Views/Finder/FileList/FinderDrawerTablePressRules.hpp"

#include <QAbstractScrollArea>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace quaymark {

// What the file table tells the list's coordinator.
class FinderDrawerTableEventHandler {
public:
    virtual ~FinderDrawerTableEventHandler() = default;
    virtual void cancelHoverPreview() = 0;
    virtual void hoveredRowDidChange(int row) = 0;
    virtual void primaryClick(int row, Qt::KeyboardModifiers modifiers) = 0;
    virtual void doubleClick() = 0;
    virtual void selectionDidChange() = 0;
    // End of a press (no file drag running): the deferred selection report.
    virtual void finishedTracking() = 0;
    // A secondary click at the global position (after the row under it was selected when it was not).
    virtual void contextMenu(const QPoint& globalPos) = 0;
    // Files were dropped: where to and how the modifiers and the drag's origin ask for it.
    virtual void dropFiles(const QList<QUrl>& urls, const QUrl& destination, Qt::KeyboardModifiers modifiers,
                           bool fromInsideProgram) = 0;
};

// The drawer's one-column file table: painted rows (no widget per row) with the hover, selection,
// rename and drop-target bands beneath the cells, its own press rules, file drags out as
// text/uri-list and drops in. Wheel gestures the list cannot use go to the enclosing scroll area.
class FinderDrawerTableView final : public QAbstractScrollArea, public FinderDrawerTableRowGeometry {
    Q_OBJECT
public:
    // Icons and thumbnails kept for the rows (cleared when full).
    static constexpr int kMaximumIconCacheEntries = 500;
    static constexpr int kMaximumThumbnailCacheEntries = 300;
    static constexpr qsizetype kMaximumPendingThumbnails = 1000;
    static constexpr int kIconPixelSize = 18;

    using IconProvider = std::function<QImage(const FinderDrawerFileItem&, int pixelSize)>;
    using ThumbnailProvider = std::function<void(const FinderDrawerFileItem&, QSize, std::function<void(QImage)>)>;
    using LabelColor = std::function<QColor(int labelNumber)>;

    explicit FinderDrawerTableView(QWidget* parent = nullptr);
    ~FinderDrawerTableView() override;

    FinderDrawerTableEventHandler* eventHandler = nullptr;
    // The row icon: the MIME type's theme icon unless replaced.
    IconProvider iconProvider;
    // A thumbnail for a file row; none: icons only.
    ThumbnailProvider thumbnailProvider;
    // The colour of a tag dot; invalid: the dot is left out.
    LabelColor labelColor;
    // Where a drop not on a folder row goes: the folder the list shows.
    QUrl folderURL;
    // Starts a file drag with the data (blocking until it ends); QDrag by default.
    std::function<void(QMimeData*)> startDrag;

    void setRows(QList<FinderDrawerFileListRow> rows);
    const QList<FinderDrawerFileListRow>& rows() const { return m_rows; }
    // The rows' colours (tag dots) and the font size; only what is visible is redrawn.
    void setCellStyle(double fontSize, QHash<QString, QList<int>> labelNumbersByItem);
    // The dots drawn for the item's row.
    QList<int> labelNumbers(const QString& itemID) const { return m_labelNumbers.value(itemID); }
    void setDensity(RunningChildListDensity density);
    double itemSpacing() const { return m_itemSpacing; }
    double contentHeight() const;

    FinderDrawerTablePressRules& pressRules() { return m_rules; }
    const FinderDrawerTablePressRules& pressRules() const { return m_rules; }
    const FinderDrawerRowSet& selectedRows() const { return m_rules.selection(); }
    void selectRows(const FinderDrawerRowSet& rows) { m_rules.selectRows(rows); }
    void scrollRowToVisible(int row);

    int hoveredRow() const { return m_hoveredRow; }
    void setHoveredRow(int row);
    void cancelHoverForScrolling();
    std::optional<int> dropTargetRow() const { return m_dropTargetRow; }
    void setDropTargetRow(std::optional<int> row);
    std::optional<int> renamingRow() const { return m_renamingRow; }
    void setRenamingRow(std::optional<int> row);

    // The row's rectangle and its title's, in viewport coordinates.
    QRect visualRowRect(int row) const;
    QRect titleRect(int row) const;
    // Runs of selected rows (half-open), the excluded row in none.
    static QList<std::pair<int, int>> contiguousSelectionRanges(const FinderDrawerRowSet& selection, int rowCount,
                                                                std::optional<int> excluded);

    // Row geometry, in table coordinates (the viewport shifted by the scrolled offset).
    int rowCount() const override { return int(m_rows.size()); }
    int rowAt(const QPointF& point) const override;
    QRectF rowRect(int row) const override;
    QRectF visibleRect() const override;
    bool isFileDragPoint(int row, const QPointF& point) const override;
    FinderDrawerRowSet selectable(const FinderDrawerRowSet& proposal) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPointF tablePoint(const QPointF& viewportPoint) const;
    void updateScrollRange();
    void beginFileDrag();
    bool acceptDrag(QDropEvent* event, bool drops);
    QImage rowImage(const FinderDrawerFileItem& item);
    void paintItem(QPainter& painter, const QRectF& rect, const FinderDrawerFileItem& item, bool selected);
    void paintGroup(QPainter& painter, const QRectF& rect, const QString& title);
    QRectF rowBand(int row) const;
    QFont titleFont() const;
    void updateRow(int row);

    FinderDrawerTablePressRules m_rules;
    FinderDrawerFileScrollRouting m_routing;
    QList<FinderDrawerFileListRow> m_rows;
    std::vector<double> m_rowTops; // one past the rows: the content height
    double m_itemSpacing = 7;
    double m_fontSize = 14;
    QHash<QString, QList<int>> m_labelNumbers;
    int m_hoveredRow = -1;
    std::optional<int> m_dropTargetRow;
    std::optional<int> m_renamingRow;
    int m_pressClickCount = 1;
    QCache<QString, QImage> m_icons;
    QCache<QString, QImage> m_thumbnails;
    QSet<QString> m_pendingThumbnails;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quaymark
