#pragma once

#include "Views/Finder/FileList/FinderDrawerFileListRow.hpp"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

namespace quaymark {

// What the press rules ask of the table's rows (table coordinates).
class FinderDrawerTableRowGeometry {
public:
    virtual ~FinderDrawerTableRowGeometry() = default;
    virtual int rowCount() const = 0;
    // -1 when no row lies under the point.
    virtual int rowAt(const QPointF& point) const = 0;
    virtual QRectF rowRect(int row) const = 0;
    virtual QRectF visibleRect() const = 0;
    // A press there may start a file drag (the row's icon or name, not while it is renamed).
    virtual bool isFileDragPoint(int row, const QPointF& point) const = 0;
    // The proposed selection without the rows that cannot be selected.
    virtual FinderDrawerRowSet selectable(const FinderDrawerRowSet& proposal) const = 0;
};

// The file table's mouse rules: a press on a file's icon or name is a file-drag candidate, any
// other press on a row selects (Shift: range from the anchor, Ctrl: toggle) and a drag from it
// selects the rows between; a single press in the blank area starts a marquee. Clicks that do not
// become drags are reported once. The selection lives here; each change is applied through
// `selectable` and reported by `selectionDidChange`.
class FinderDrawerTablePressRules {
public:
    // Distance in points a press must move to count as a drag.
    static constexpr double kDragThreshold = 4;

    struct Handler {
        std::function<void()> cancelHoverPreview;
        std::function<void(int row, Qt::KeyboardModifiers modifiers)> primaryClick;
        std::function<void()> doubleClick;
        std::function<void()> selectionDidChange;
        // End of a press unless a file drag runs: the deferred selection report.
        std::function<void()> finishedTracking;
        // A file-drag candidate moved past the threshold: start the file drag.
        std::function<void()> beginFileDrag;
        std::function<void()> redraw;
    };

    explicit FinderDrawerTablePressRules(const FinderDrawerTableRowGeometry& geometry) : m_geometry(geometry) {}

    Handler handler;

    void press(const QPointF& point, Qt::KeyboardModifiers modifiers, int clickCount);
    void drag(const QPointF& point);
    void release(const QPointF& point, int clickCount);
    // Escape: true when it only ended a tracked press.
    bool escape();
    // The table left its window: the press is dropped without reporting anything.
    void detach();
    void finishMouseTracking();

    // Replaces the selection (never extending) and reports it when it changed.
    void selectRows(const FinderDrawerRowSet& rows);
    const FinderDrawerRowSet& selection() const { return m_selection; }
    // Rows may have changed: the selection keeps only rows still there.
    void rowsReloaded();

    bool isTracking() const { return m_mouseDownPoint.has_value(); }
    bool canStartFileDrag() const { return m_canStartFileDrag; }
    bool isNativeFileDragActive() const { return m_isNativeFileDragActive; }
    // The drag data was handed out (only while canStartFileDrag).
    void markFileDragStarted() { m_didStartFileDrag = true; }
    void fileDragBegan() { m_isNativeFileDragActive = true; }
    // The native drag ended: tracking ends and the deferred selection is reported.
    void fileDragEnded();

private:
    enum class Mode { fileDrag, rowSelection, marquee, platform };

    bool tableOwnsPress() const;
    void applyMouseDownSelection(int row, Qt::KeyboardModifiers modifiers);
    void beginBlankAreaSelection(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void updateDragSelection(const QPointF& point);
    FinderDrawerRowSet marqueeSelection(const QPointF& from, const QPointF& to) const;
    void resetPress();

    const FinderDrawerTableRowGeometry& m_geometry;
    FinderDrawerRowSet m_selection;
    bool m_canStartFileDrag = false;
    bool m_didStartFileDrag = false;
    bool m_isNativeFileDragActive = false;
    bool m_isDraggingMouse = false;
    bool m_didSendPrimaryClick = false;
    std::optional<QPointF> m_mouseDownPoint;
    std::optional<int> m_selectionAnchorRow;
    std::optional<int> m_selectionDragAnchorRow;
    std::optional<QPointF> m_selectionDragStartPoint;
    FinderDrawerRowSet m_selectionDragBaseIndexes;
    Qt::KeyboardModifiers m_selectionDragModifierFlags;
    int m_pressClickCount = 0;
    // A plain press on an already selected candidate row: that row alone at a release without drag.
    std::optional<int> m_pendingSingleRow;
};

} // namespace quaymark
