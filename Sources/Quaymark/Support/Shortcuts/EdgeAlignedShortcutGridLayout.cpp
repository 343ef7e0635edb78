#include "Support/Shortcuts/EdgeAlignedShortcutGridLayout.hpp"

#include <QWidget>

#include <cmath>

namespace quaymark {

EdgeAlignedShortcutGridLayout::EdgeAlignedShortcutGridLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

EdgeAlignedShortcutGridLayout::~EdgeAlignedShortcutGridLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void EdgeAlignedShortcutGridLayout::setGrid(const EdgeAlignedShortcutGrid& grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    invalidate();
}

void EdgeAlignedShortcutGridLayout::addTile(QWidget* widget, std::optional<QString> key)
{
    addChildWidget(widget);
    m_items.append({new QWidgetItem(widget), std::move(key)});
    invalidate();
}

void EdgeAlignedShortcutGridLayout::setKey(int index, std::optional<QString> key)
{
    if (index < 0 || index >= m_items.size() || m_items[index].key == key)
        return;
    m_items[index].key = std::move(key);
    invalidate();
}

std::optional<QString> EdgeAlignedShortcutGridLayout::key(int index) const
{
    if (index < 0 || index >= m_items.size())
        return std::nullopt;
    return m_items[index].key;
}

void EdgeAlignedShortcutGridLayout::addItem(QLayoutItem* item)
{
    m_items.append({item, std::nullopt});
}

QLayoutItem* EdgeAlignedShortcutGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].item : nullptr;
}

QLayoutItem* EdgeAlignedShortcutGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index).item;
    invalidate();
    return item;
}

EdgeAlignedShortcutGrid::TileKeys EdgeAlignedShortcutGridLayout::keys() const
{
    EdgeAlignedShortcutGrid::TileKeys tiles;
    tiles.reserve(m_items.size());
    for (const Entry& entry : m_items)
        tiles.append(entry.key);
    return tiles;
}

QRect EdgeAlignedShortcutGridLayout::innerRect(const QRect& rect) const
{
    return rect.marginsRemoved(contentsMargins());
}

QSize EdgeAlignedShortcutGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = m_grid.sizeThatFits(std::nullopt, keys());
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(margins);
}

QSize EdgeAlignedShortcutGridLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(m_grid.iconSize)), 0).grownBy(margins);
}

int EdgeAlignedShortcutGridLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const double inner = double(width - margins.left() - margins.right());
    return int(std::ceil(m_grid.sizeThatFits(inner, keys()).height())) + margins.top() + margins.bottom();
}

QList<QRectF> EdgeAlignedShortcutGridLayout::framesFor(const QRect& rect) const
{
    return m_grid.placements(QRectF(innerRect(rect)), keys());
}

void EdgeAlignedShortcutGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRectF> frames = framesFor(rect);
    for (qsizetype i = 0; i < m_items.size() && i < frames.size(); ++i) {
        const QRect frame(qRound(frames[i].x()), qRound(frames[i].y()), qRound(frames[i].width()), qRound(frames[i].height()));
        // A widget takes its frame as it is: QWidgetItem would refuse the parked place.
        if (QWidget* widget = m_items[i].item->widget())
            widget->setGeometry(frame);
        else
            m_items[i].item->setGeometry(frame);
    }
}

} // namespace quaymark
