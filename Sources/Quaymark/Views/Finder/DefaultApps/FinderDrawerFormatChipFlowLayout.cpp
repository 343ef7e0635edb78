#include "Views/Finder/DefaultApps/FinderDrawerFormatChipFlowLayout.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

FinderDrawerFormatChipFlowLayout::Result FinderDrawerFormatChipFlowLayout::layout(std::optional<double> availableWidth,
                                                                                  const QList<QSizeF>& idealSizes, double spacing)
{
    const double width = availableWidth.value_or(std::numeric_limits<double>::infinity());
    Result result;
    double rightEdge = 0;
    double rowTop = 0;
    double rowHeight = 0;
    double widest = 0;
    for (int index = 0; index < idealSizes.size(); ++index) {
        const QSizeF size = idealSizes.at(index);
        double x = 0;
        if (rightEdge > 0 && rightEdge + spacing + size.width() > width) {
            rowTop += spacing + rowHeight;
            rowHeight = 0;
        } else if (rightEdge > 0) {
            x = rightEdge + spacing;
        }
        result.placements.append({index, x, rowTop, size.width(), size.height()});
        rightEdge = x + size.width();
        widest = std::max(widest, rightEdge);
        rowHeight = std::max(rowHeight, size.height());
    }
    result.size = result.placements.isEmpty() ? QSizeF(0, 0) : QSizeF(widest, rowTop + rowHeight);
    return result;
}

FinderDrawerFormatChipFlowLayout::FinderDrawerFormatChipFlowLayout(double spacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FinderDrawerFormatChipFlowLayout::~FinderDrawerFormatChipFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FinderDrawerFormatChipFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FinderDrawerFormatChipFlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FinderDrawerFormatChipFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FinderDrawerFormatChipFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> FinderDrawerFormatChipFlowLayout::idealSizes() const
{
    QList<QSizeF> sizes;
    for (const QLayoutItem* item : m_items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

QSize FinderDrawerFormatChipFlowLayout::sizeHint() const
{
    return layout(std::nullopt, idealSizes(), m_spacing).size.toSize();
}

QSize FinderDrawerFormatChipFlowLayout::minimumSize() const
{
    QSize widest;
    for (const QLayoutItem* item : m_items)
        widest = widest.expandedTo(item->sizeHint());
    return widest;
}

int FinderDrawerFormatChipFlowLayout::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(double(width), idealSizes(), m_spacing).size.height()));
}

void FinderDrawerFormatChipFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Result result = layout(double(rect.width()), idealSizes(), m_spacing);
    for (const Placement& placement : result.placements)
        m_items.at(placement.index)->setGeometry(QRectF(rect.x() + placement.x, rect.y() + placement.y, placement.width, placement.height).toRect());
}

} // namespace quaymark
