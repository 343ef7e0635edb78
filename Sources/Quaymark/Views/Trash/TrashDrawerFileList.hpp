#pragma once

#include "Models/Trash/TrashItem.hpp"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace quaymark {

class TrashDrawerFileRow;

// The Trash drawer's list: one 30-point row per item, built only as the rows come into view (and
// let go once far out of it),
// and one hover handler for the whole list that finds the row under the pointer from its height.
// Below the rows lies 80 points of padding outside the hover area. Main thread.
class TrashDrawerFileList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kBottomPadding = 80;
    // Rows built beyond the visible ones, above and below.
    static constexpr int kRowsBuiltAhead = 2;

    explicit TrashDrawerFileList(QScrollArea& scrollArea, QWidget* parent = nullptr);

    // The index of the row at y (list coordinates); none outside the rows.
    static std::optional<int> rowIndex(double y, qsizetype count);

    void setItems(const QList<TrashItem>& items);
    const QList<TrashItem>& items() const { return m_items; }
    // Rows whose id is one of these are highlighted.
    void setHighlightedIDs(std::optional<QString> hovered, std::optional<QString> previewed);
    // The row of an item when it is built.
    TrashDrawerFileRow* row(int index) const { return m_rows.value(index); }
    int builtRowCount() const { return static_cast<int>(m_rows.size()); }
    // Builds the rows the scroll area shows now.
    void buildVisibleRows();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The row under the pointer changed (none: the pointer left the rows).
    void hoveredIDChanged(const std::optional<QString>& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hover(std::optional<QString> id);
    bool isHighlighted(const QString& id) const;

    QScrollArea& m_scrollArea;
    QList<TrashItem> m_items;
    QHash<int, TrashDrawerFileRow*> m_rows;
    std::optional<QString> m_hoveredID;
    std::optional<QString> m_highlightHovered;
    std::optional<QString> m_highlightPreviewed;
};

} // namespace quaymark
