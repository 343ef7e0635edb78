#include "Views/Trash/TrashDrawerFileList.hpp"

#include "Views/Trash/TrashDrawerFileRow.hpp"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quaymark {

TrashDrawerFileList::TrashDrawerFileList(QScrollArea& scrollArea, QWidget* parent) : QWidget(parent), m_scrollArea(scrollArea)
{
    setMouseTracking(true);
    connect(m_scrollArea.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });
    // A taller viewport shows more rows.
    m_scrollArea.viewport()->installEventFilter(this);
}

bool TrashDrawerFileList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollArea.viewport() && event->type() == QEvent::Resize)
        buildVisibleRows();
    return QWidget::eventFilter(watched, event);
}

std::optional<int> TrashDrawerFileList::rowIndex(double y, qsizetype count)
{
    if (y < 0)
        return std::nullopt;
    const auto index = static_cast<qsizetype>(y / kRowHeight);
    if (index >= count)
        return std::nullopt;
    return static_cast<int>(index);
}

QSize TrashDrawerFileList::sizeHint() const
{
    return {300, static_cast<int>(m_items.size()) * kRowHeight + kBottomPadding};
}

void TrashDrawerFileList::setItems(const QList<TrashItem>& items)
{
    // Rows whose index keeps its item stay; the others are rebuilt when they come into view.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it.key() < items.size() && items[it.key()] == m_items.value(it.key())) {
            ++it;
        } else {
            delete it.value();
            it = m_rows.erase(it);
        }
    }
    m_items = items;
    setFixedHeight(sizeHint().height());
    buildVisibleRows();
}

bool TrashDrawerFileList::isHighlighted(const QString& id) const
{
    return id == m_highlightHovered || id == m_highlightPreviewed;
}

void TrashDrawerFileList::setHighlightedIDs(std::optional<QString> hovered, std::optional<QString> previewed)
{
    m_highlightHovered = std::move(hovered);
    m_highlightPreviewed = std::move(previewed);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setHighlighted(isHighlighted(m_items[it.key()].id()));
}

void TrashDrawerFileList::buildVisibleRows()
{
    const int top = m_scrollArea.verticalScrollBar()->value();
    const int height = std::max(m_scrollArea.viewport()->height(), kRowHeight);
    const int first = std::max(0, top / kRowHeight - kRowsBuiltAhead);
    const int last = std::min(static_cast<int>(m_items.size()) - 1, (top + height) / kRowHeight + kRowsBuiltAhead);
    // Rows far out of view go: a list scrolled through keeps about two viewports of rows.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it.key() < first - (last - first + 1) || it.key() > last + (last - first + 1)) {
            delete it.value();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        if (m_rows.contains(index))
            continue;
        auto* row = new TrashDrawerFileRow(m_items[index], isHighlighted(m_items[index].id()), this);
        // The list takes the pointer for every row.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->setGeometry(0, index * kRowHeight, width(), kRowHeight);
        row->show();
        m_rows.insert(index, row);
    }
}

void TrashDrawerFileList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setGeometry(0, it.key() * kRowHeight, width(), kRowHeight);
    buildVisibleRows();
}

void TrashDrawerFileList::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> index = rowIndex(event->position().y(), m_items.size());
    hover(index ? std::optional(m_items[*index].id()) : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void TrashDrawerFileList::leaveEvent(QEvent* event)
{
    hover(std::nullopt);
    QWidget::leaveEvent(event);
}

void TrashDrawerFileList::hover(std::optional<QString> id)
{
    if (id == m_hoveredID)
        return;
    m_hoveredID = id;
    Q_EMIT hoveredIDChanged(id);
}

} // namespace quaymark
