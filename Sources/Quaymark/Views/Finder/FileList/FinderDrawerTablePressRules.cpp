#include "Views/Finder/FileList/FinderDrawerTablePressRules.hpp"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

FinderDrawerRowSet finderRowRange(int from, int to)
{
    FinderDrawerRowSet rows;
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        rows.insert(row);
    return rows;
}

bool finderHasShiftOrCommand(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

} // namespace

void FinderDrawerTablePressRules::resetPress()
{
    m_mouseDownPoint.reset();
    m_isDraggingMouse = false;
    m_canStartFileDrag = false;
    m_selectionDragAnchorRow.reset();
    m_selectionDragStartPoint.reset();
    m_selectionDragBaseIndexes.clear();
    m_selectionDragModifierFlags = {};
    m_pendingSingleRow.reset();
}

void FinderDrawerTablePressRules::press(const QPointF& point, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if (handler.cancelHoverPreview)
        handler.cancelHoverPreview();
    resetPress();
    m_didStartFileDrag = false;
    m_didSendPrimaryClick = false;
    m_isNativeFileDragActive = false;
    m_pressClickCount = clickCount;
    m_mouseDownPoint = point;
    const int row = m_geometry.rowAt(point);
    m_canStartFileDrag = row >= 0 && row < m_geometry.rowCount() && m_geometry.isFileDragPoint(row, point);
    if (row >= 0 && !m_canStartFileDrag)
        m_selectionDragAnchorRow = row;
    m_selectionDragBaseIndexes = m_selection;
    m_selectionDragModifierFlags = modifiers;
    if (row < 0) {
        if (clickCount == 1 && m_geometry.rowCount() > 0) {
            beginBlankAreaSelection(point, modifiers);
            return;
        }
    } else if (!m_canStartFileDrag) {
        applyMouseDownSelection(row, modifiers);
        if (clickCount == 2 && handler.doubleClick)
            handler.doubleClick();
        return;
    }
    // The table's own tracking: a candidate row is selected as the platform would, so a drag
    // carries the selected rows.
    if (row >= 0) {
        if (finderHasShiftOrCommand(modifiers)) {
            applyMouseDownSelection(row, modifiers);
        } else if (!m_selection.contains(row)) {
            applyMouseDownSelection(row, modifiers);
        } else {
            m_selectionAnchorRow = row;
            m_pendingSingleRow = row;
        }
    }
}

bool FinderDrawerTablePressRules::tableOwnsPress() const
{
    return !m_canStartFileDrag && (m_selectionDragAnchorRow || m_selectionDragStartPoint);
}

void FinderDrawerTablePressRules::drag(const QPointF& point)
{
    if (!m_mouseDownPoint)
        return;
    const bool farEnough = QLineF(*m_mouseDownPoint, point).length() >= kDragThreshold;
    if (tableOwnsPress()) {
        if (m_isDraggingMouse || farEnough) {
            m_isDraggingMouse = true;
            updateDragSelection(point);
        }
        return;
    }
    if (!farEnough && !m_isDraggingMouse)
        return;
    m_isDraggingMouse = true;
    m_pendingSingleRow.reset();
    if (m_canStartFileDrag && !m_didStartFileDrag && !m_isNativeFileDragActive && handler.beginFileDrag)
        handler.beginFileDrag();
}

void FinderDrawerTablePressRules::release(const QPointF& point, int clickCount)
{
    if (!m_mouseDownPoint)
        return;
    if (tableOwnsPress()) {
        const int row = m_geometry.rowAt(point);
        if (m_isDraggingMouse || clickCount != 1 || !m_geometry.visibleRect().contains(point) || row < 0) {
            finishMouseTracking();
            return;
        }
        const int pressedRow = m_geometry.rowAt(*m_mouseDownPoint);
        const Qt::KeyboardModifiers modifiers = m_selectionDragModifierFlags;
        finishMouseTracking();
        if (row == pressedRow) {
            m_didSendPrimaryClick = true;
            if (handler.primaryClick)
                handler.primaryClick(row, modifiers);
        }
        return;
    }
    // The table's own tracking ends here.
    if (m_pendingSingleRow && !m_isDraggingMouse && !m_didStartFileDrag)
        selectRows({*m_pendingSingleRow});
    const Qt::KeyboardModifiers modifiers = m_selectionDragModifierFlags;
    if (clickCount == 2 || m_pressClickCount == 2) {
        if (handler.doubleClick)
            handler.doubleClick();
    } else if (!m_isDraggingMouse && !m_didStartFileDrag && !m_didSendPrimaryClick) {
        m_didSendPrimaryClick = true;
        const int row = m_geometry.rowAt(*m_mouseDownPoint) >= 0 ? m_geometry.rowAt(point) : -1;
        if (row >= 0 && handler.primaryClick)
            handler.primaryClick(row, modifiers);
    }
    finishMouseTracking();
}

bool FinderDrawerTablePressRules::escape()
{
    if (!m_mouseDownPoint)
        return false;
    finishMouseTracking();
    return true;
}

void FinderDrawerTablePressRules::detach()
{
    resetPress();
}

void FinderDrawerTablePressRules::finishMouseTracking()
{
    resetPress();
    if (!m_isNativeFileDragActive && handler.finishedTracking)
        handler.finishedTracking();
}

void FinderDrawerTablePressRules::fileDragEnded()
{
    m_isNativeFileDragActive = false;
    finishMouseTracking();
}

void FinderDrawerTablePressRules::selectRows(const FinderDrawerRowSet& rows)
{
    const FinderDrawerRowSet next = m_geometry.selectable(rows);
    if (next == m_selection)
        return;
    m_selection = next;
    if (handler.redraw)
        handler.redraw();
    if (handler.selectionDidChange)
        handler.selectionDidChange();
}

void FinderDrawerTablePressRules::rowsReloaded()
{
    FinderDrawerRowSet kept;
    for (int row : m_selection)
        if (row < m_geometry.rowCount())
            kept.insert(row);
    selectRows(kept);
    if (m_selectionAnchorRow && *m_selectionAnchorRow >= m_geometry.rowCount())
        m_selectionAnchorRow.reset();
}

void FinderDrawerTablePressRules::applyMouseDownSelection(int row, Qt::KeyboardModifiers modifiers)
{
    FinderDrawerRowSet next = m_selection;
    m_selectionDragStartPoint.reset();
    if (modifiers & Qt::ShiftModifier) {
        const int anchor = m_selectionAnchorRow ? *m_selectionAnchorRow : !m_selection.empty() ? *m_selection.begin() : row;
        next = finderRowRange(row, anchor);
        m_selectionDragAnchorRow = anchor;
    } else if (modifiers & Qt::ControlModifier) {
        if (!next.erase(row))
            next.insert(row);
        m_selectionAnchorRow = row;
        m_selectionDragAnchorRow = row;
    } else {
        next = {row};
        m_selectionAnchorRow = row;
        m_selectionDragAnchorRow = row;
    }
    selectRows(next);
    if (handler.redraw)
        handler.redraw();
}

void FinderDrawerTablePressRules::beginBlankAreaSelection(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    m_selectionDragAnchorRow.reset();
    m_selectionDragStartPoint = point;
    m_selectionDragBaseIndexes = m_selection;
    m_selectionDragModifierFlags = modifiers;
    if (!finderHasShiftOrCommand(modifiers))
        selectRows({});
    if (handler.redraw)
        handler.redraw();
}

void FinderDrawerTablePressRules::updateDragSelection(const QPointF& point)
{
    FinderDrawerRowSet next;
    const int count = m_geometry.rowCount();
    if (m_selectionDragAnchorRow && count > 0) {
        int row = m_geometry.rowAt(point);
        if (row < 0)
            row = point.y() <= 0 ? 0 : count - 1;
        next = finderRowRange(*m_selectionDragAnchorRow, row);
        if (m_selectionDragModifierFlags & Qt::ControlModifier)
            next.insert(m_selectionDragBaseIndexes.begin(), m_selectionDragBaseIndexes.end());
    } else if (m_selectionDragStartPoint) {
        if (count == 0)
            return;
        next = marqueeSelection(*m_selectionDragStartPoint, point);
    } else {
        return;
    }
    selectRows(next);
}

FinderDrawerRowSet FinderDrawerTablePressRules::marqueeSelection(const QPointF& from, const QPointF& to) const
{
    const double top = std::min(from.y(), to.y());
    const QRectF marquee(0, top, std::max(m_geometry.visibleRect().right(), 1.0), std::max(std::abs(from.y() - to.y()), 1.0));
    FinderDrawerRowSet rows;
    for (int row = 0; row < m_geometry.rowCount(); ++row) {
        const QRectF rect = m_geometry.rowRect(row);
        if (rect.top() < marquee.bottom() && rect.bottom() > marquee.top())
            rows.insert(row);
    }
    if (finderHasShiftOrCommand(m_selectionDragModifierFlags))
        rows.insert(m_selectionDragBaseIndexes.begin(), m_selectionDragBaseIndexes.end());
    return rows;
}

} // namespace quaymark
