#include "Support/Widgets/VerticalRevealLayout.hpp"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

VerticalRevealLayout::VerticalRevealLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

VerticalRevealLayout::~VerticalRevealLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void VerticalRevealLayout::setProgress(double progress)
{
    if (progress == m_progress || (std::isnan(progress) && std::isnan(m_progress)))
        return;
    m_progress = progress;
    // Placement follows at once in the bounds held so far (each frame of an animation); the
    // widget's own layout then gives the new height.
    const QRect bounds = geometry();
    invalidate();
    if (QWidget* widget = parentWidget())
        widget->updateGeometry();
    if (!bounds.isNull())
        setGeometry(bounds);
}

void VerticalRevealLayout::setSlidesContent(bool slides)
{
    if (slides == m_slidesContent)
        return;
    m_slidesContent = slides;
    if (!geometry().isNull())
        setGeometry(geometry());
}

double VerticalRevealLayout::clampedProgress() const
{
    return std::isnan(m_progress) ? 0.0 : std::clamp(m_progress, 0.0, 1.0);
}

double VerticalRevealLayout::childOffset(double childHeight) const
{
    return m_slidesContent ? (clampedProgress() - 1) * childHeight : 0;
}

void VerticalRevealLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* VerticalRevealLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* VerticalRevealLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int VerticalRevealLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* VerticalRevealLayout::child() const
{
    return m_items.isEmpty() ? nullptr : m_items.first();
}

int VerticalRevealLayout::childHeight(int width) const
{
    QLayoutItem* item = child();
    if (!item)
        return 0;
    if (width >= 0 && item->hasHeightForWidth())
        return item->heightForWidth(width);
    return item->sizeHint().height();
}

int VerticalRevealLayout::revealedHeight(int height) const
{
    return int(std::lround(clampedProgress() * height));
}

QSize VerticalRevealLayout::sizeHint() const
{
    QLayoutItem* item = child();
    if (!item)
        return {0, 0};
    const QSize measured = item->sizeHint();
    return {measured.width(), revealedHeight(childHeight(-1))};
}

QSize VerticalRevealLayout::minimumSize() const
{
    QLayoutItem* item = child();
    if (!item)
        return {0, 0};
    return {item->minimumSize().width(), revealedHeight(childHeight(-1))};
}

QSize VerticalRevealLayout::maximumSize() const
{
    QLayoutItem* item = child();
    if (!item)
        return {0, 0};
    return {item->maximumSize().width(), revealedHeight(childHeight(-1))};
}

Qt::Orientations VerticalRevealLayout::expandingDirections() const
{
    QLayoutItem* item = child();
    return item ? item->expandingDirections() & Qt::Horizontal : Qt::Orientations();
}

bool VerticalRevealLayout::hasHeightForWidth() const
{
    QLayoutItem* item = child();
    return item && item->hasHeightForWidth();
}

int VerticalRevealLayout::heightForWidth(int width) const
{
    return revealedHeight(childHeight(width));
}

void VerticalRevealLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QLayoutItem* item = child();
    if (!item)
        return;
    const int height = childHeight(rect.width());
    const int offset = int(std::lround(childOffset(height)));
    const QRect placed(rect.x(), rect.y() + offset, rect.width(), height);
    // A widget item would fit the child into the bounds; the child is to reach beyond them.
    if (QWidget* widget = item->widget())
        widget->setGeometry(placed);
    else
        item->setGeometry(placed);
}

} // namespace quaymark
