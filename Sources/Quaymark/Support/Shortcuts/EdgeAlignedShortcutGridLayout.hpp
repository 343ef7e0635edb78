#pragma once

#include "Layout/EdgeAlignedShortcutGrid.hpp"

#include <QLayout>
#include <QList>

#include <optional>

namespace quaymark {

// A QLayout that places its items by an EdgeAlignedShortcutGrid: each item is given the cell
// size, whatever it would like, and a hidden one is parked left of the layout's rectangle (it
// keeps its state). Height follows width. Main thread only.
class EdgeAlignedShortcutGridLayout final : public QLayout {
    Q_OBJECT
public:
    explicit EdgeAlignedShortcutGridLayout(QWidget* parent = nullptr);
    ~EdgeAlignedShortcutGridLayout() override;

    // Replaces the configuration (order, hidden key and gap included) and lays out again.
    void setGrid(const EdgeAlignedShortcutGrid& grid);
    const EdgeAlignedShortcutGrid& grid() const { return m_grid; }

    // Adds a widget with its dock-order key (none: matched by no order or hidden key).
    void addTile(QWidget* widget, std::optional<QString> key);
    void setKey(int index, std::optional<QString> key);
    std::optional<QString> key(int index) const;

    // The frames setGeometry gives the items for a rectangle, one per item.
    QList<QRectF> framesFor(const QRect& rect) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    EdgeAlignedShortcutGrid::TileKeys keys() const;
    QRect innerRect(const QRect& rect) const;

    struct Entry {
        QLayoutItem* item = nullptr;
        std::optional<QString> key;
    };
    QList<Entry> m_items;
    EdgeAlignedShortcutGrid m_grid;
};

} // namespace quaymark
