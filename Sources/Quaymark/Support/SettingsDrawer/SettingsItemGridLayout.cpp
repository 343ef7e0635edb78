#include "Support/SettingsDrawer/SettingsItemGridLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace quaymark {

SettingsItemGrid SettingsItemGridLayout::gridLayout(int availableWidth)
{
    const int width = std::max(availableWidth, itemMinWidth);
    const int fitting = (width + columnSpacing) / (itemMinWidth + columnSpacing);
    const int columns = fitting < 2 ? 1 : fitting;
    const int itemWidth = std::max((width - columnSpacing * (columns - 1)) / columns, itemMinWidth);
    return {itemWidth, columns};
}

QList<int> SettingsItemGridLayout::rowHeights(const QList<int>& itemHeights, int columns)
{
    const int perRow = std::max(columns, 1);
    QList<int> rows;
    rows.reserve((itemHeights.size() + perRow - 1) / perRow);
    for (qsizetype i = 0; i < itemHeights.size(); ++i) {
        if (i % perRow == 0)
            rows.append(itemHeights[i]);
        else
            rows.back() = std::max(rows.back(), itemHeights[i]);
    }
    return rows;
}

QList<QRect> SettingsItemGridLayout::frames(const QList<int>& itemHeights, int columns, int itemWidth, QPoint origin)
{
    const int perRow = std::max(columns, 1);
    const QList<int> rows = rowHeights(itemHeights, perRow);
    QList<QRect> placed;
    placed.reserve(itemHeights.size());
    int y = origin.y();
    for (qsizetype i = 0; i < itemHeights.size(); ++i) {
        const int column = int(i % perRow);
        const qsizetype row = i / perRow;
        if (column == 0 && row >= 1)
            y += rowSpacing + rows[row - 1];
        const int x = origin.x() + (itemWidth + columnSpacing) * column;
        placed.append(QRect(x, y, itemWidth, rows[row]));
    }
    return placed;
}

QSize SettingsItemGridLayout::size(const QList<int>& itemHeights, int columns, int itemWidth)
{
    const int perRow = std::max(columns, 1);
    const QList<int> rows = rowHeights(itemHeights, perRow);
    int height = 0;
    for (int row : rows)
        height += row;
    height += rowSpacing * std::max<int>(int(rows.size()) - 1, 0);
    return {itemWidth * perRow + columnSpacing * std::max(perRow - 1, 0), height};
}

SettingsItemGridLayout::SettingsItemGridLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetFixedSize);
}

SettingsItemGridLayout::~SettingsItemGridLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SettingsItemGridLayout::setGrid(SettingsItemGrid grid)
{
    const int columns = std::max(grid.columnCount, 1);
    const int width = std::max(grid.itemWidth, 0);
    if (columns == m_columns && width == m_itemWidth)
        return;
    m_columns = columns;
    m_itemWidth = width;
    invalidate();
}

void SettingsItemGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int SettingsItemGridLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* SettingsItemGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* SettingsItemGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<int> SettingsItemGridLayout::itemHeights() const
{
    QList<int> heights;
    heights.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The height a tile wants at the column width.
        const int height = item->hasHeightForWidth() ? item->heightForWidth(m_itemWidth) : item->sizeHint().height();
        heights.append(std::max(height, item->minimumSize().height()));
    }
    return heights;
}

QSize SettingsItemGridLayout::sizeHint() const
{
    return size(itemHeights(), m_columns, m_itemWidth);
}

QSize SettingsItemGridLayout::minimumSize() const
{
    return sizeHint();
}

void SettingsItemGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> placed = frames(itemHeights(), m_columns, m_itemWidth, rect.topLeft());
    qsizetype next = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        item->setGeometry(placed[next++]);
    }
}

} // namespace quaymark
