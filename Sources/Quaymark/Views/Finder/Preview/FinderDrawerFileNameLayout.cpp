#include "Views/Finder/Preview/FinderDrawerFileNameLayout.hpp"

#include "Views/Finder/Preview/FinderDrawerFileName.hpp"

#include <QFontMetricsF>
#include <QWidget>

#include <cmath>

namespace quaymark {

FinderDrawerFileNameLayout::FinderDrawerFileNameLayout(FinderDrawerFileName* name, QWidget* actions, QWidget* parent)
    : QLayout(parent), m_name(name)
{
    setContentsMargins(0, 0, 0, 0);
    addWidget(name);
    addWidget(actions);
}

FinderDrawerFileNameLayout::~FinderDrawerFileNameLayout()
{
    qDeleteAll(m_items);
}

FinderDrawerFileNameLayout::Placement FinderDrawerFileNameLayout::placement(const QString& text, double fontSize, double width,
                                                                            QSizeF groupSize)
{
    const double w = std::max(width, 1.0);
    const QFont font = FinderDrawerFileName::nameFont(fontSize);
    const FinderDrawerFileName::Lines lines = FinderDrawerFileName::lines(text, font, w);
    const QRectF last = lines.lastLine.value_or(QRectF());
    const double x = std::ceil(last.right()) + kButtonGap;
    Placement placed{lines.size, {}};
    if (groupSize.width() + x <= w) {
        const QFontMetricsF metrics(font);
        const double y = last.top() + metrics.ascent() - metrics.capHeight() / 2 - groupSize.height() / 2;
        placed.actions = QRectF(QPointF(x, std::max(0.0, y)), groupSize);
    } else {
        placed.actions = QRectF(QPointF(0, lines.size.height() + kLineBelowGap), groupSize);
    }
    return placed;
}

FinderDrawerFileNameLayout::Placement FinderDrawerFileNameLayout::placement(double width) const
{
    QLayoutItem* group = itemAt(1);
    const QSizeF groupSize = group ? QSizeF(group->sizeHint()) : QSizeF();
    return placement(m_name ? m_name->text() : QString(), m_name ? m_name->fontSize() : 13, width, groupSize);
}

void FinderDrawerFileNameLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FinderDrawerFileNameLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FinderDrawerFileNameLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    if (index == 0)
        m_name = nullptr;
    return m_items.takeAt(index);
}

int FinderDrawerFileNameLayout::heightForWidth(int width) const
{
    const Placement placed = placement(width);
    return int(std::ceil(std::max(placed.textSize.height(), placed.actions.bottom())));
}

QSize FinderDrawerFileNameLayout::sizeHint() const
{
    const int width = m_name ? std::max(m_name->sizeHint().width(), 1) : 1;
    return {width, heightForWidth(width)};
}

QSize FinderDrawerFileNameLayout::minimumSize() const
{
    const QLayoutItem* group = itemAt(1);
    const int width = std::max(group ? group->sizeHint().width() : 1, 1);
    return {width, heightForWidth(width)};
}

void FinderDrawerFileNameLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Placement placed = placement(rect.width());
    if (QLayoutItem* name = itemAt(0))
        name->setGeometry(QRect(rect.topLeft(), placed.textSize.toSize()));
    if (QLayoutItem* group = itemAt(1))
        group->setGeometry(placed.actions.translated(rect.topLeft()).toRect());
}

} // namespace quaymark
