#include "Views/Finder/Columns/FinderDrawerResizableColumn.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace quaymark {

// The clear strip on the trailing edge; it turns pointer and key events into the column's.
class FinderDrawerResizableColumn::Handle final : public QWidget {
public:
    explicit Handle(FinderDrawerResizableColumn* column)
        : QWidget(column)
        , m_column(column)
    {
        setObjectName(QStringLiteral("finderDrawerColumnResizeHandle"));
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        const QString text = QuaymarkL10n::string(QStringLiteral("finder.column.resize"), QStringLiteral("Drag to Resize Column"));
        setToolTip(text);
        setAccessibleName(text);
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
            m_column->hoverChanged(true);
            break;
        case QEvent::HoverLeave:
            m_column->hoverChanged(false);
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_pressX = event->globalPosition().x();
        m_dragging = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressX || !(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        const double translation = event->globalPosition().x() - *m_pressX;
        if (!m_dragging && std::abs(translation) < kMinimumDragDistance)
            return;
        m_dragging = true;
        m_column->dragChanged(translation);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressX)
            return QWidget::mouseReleaseEvent(event);
        m_pressX.reset();
        if (std::exchange(m_dragging, false))
            m_column->dragEnded();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Right:
            m_column->accessibilityStep(true);
            return;
        case Qt::Key_Minus:
        case Qt::Key_Left:
            m_column->accessibilityStep(false);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    FinderDrawerResizableColumn* m_column;
    std::optional<double> m_pressX;
    bool m_dragging = false;
};

FinderDrawerResizableColumn::FinderDrawerResizableColumn(QWidget* content, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_content(content)
{
    setObjectName(QStringLiteral("finderDrawerResizableColumn"));
    if (m_content)
        m_content->setParent(this);
    m_handle = new Handle(this);
    applyWidth();
}

FinderDrawerResizableColumn::~FinderDrawerResizableColumn()
{
    // A column that goes under the pointer never leaves the resize cursor behind.
    if (m_isHovering) {
        m_isHovering = false;
        QApplication::restoreOverrideCursor();
    }
}

QWidget* FinderDrawerResizableColumn::handle() const
{
    return m_handle;
}

double FinderDrawerResizableColumn::visibleWidth() const
{
    double width = m_draftWidth ? *m_draftWidth : m_options.widthRange.clamped(m_options.width);
    if (m_options.maximumVisibleWidth)
        width = std::min(width, *m_options.maximumVisibleWidth);
    return width;
}

void FinderDrawerResizableColumn::setWidth(double width)
{
    m_options.width = width;
    applyWidth();
}

void FinderDrawerResizableColumn::hoverChanged(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    if (hovering)
        QApplication::setOverrideCursor(Qt::SizeHorCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FinderDrawerResizableColumn::dragChanged(double translation)
{
    if (!m_startingWidth) {
        m_startingWidth = visibleWidth();
        if (m_options.dragBegan)
            m_options.dragBegan();
    }
    const double width = m_options.widthRange.clamped(m_startingWidth.value_or(m_options.width) + translation);
    if (m_draftWidth && *m_draftWidth == width)
        return;
    m_draftWidth = width;
    applyWidth();
    if (m_options.resizeWidth)
        m_options.resizeWidth(width);
}

void FinderDrawerResizableColumn::dragEnded()
{
    const std::optional<double> draft = m_draftWidth;
    m_draftWidth.reset();
    m_startingWidth.reset();
    applyWidth();
    if (draft && m_options.saveWidth)
        m_options.saveWidth(*draft);
}

void FinderDrawerResizableColumn::accessibilityStep(bool increment)
{
    const double width = m_options.widthRange.clamped(m_options.width + (increment ? kAccessibilityStep : -kAccessibilityStep));
    if (m_options.resizeWidth)
        m_options.resizeWidth(width);
    if (m_options.saveWidth)
        m_options.saveWidth(width);
}

void FinderDrawerResizableColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_handle->setGeometry(width() - kHandleWidth, 0, kHandleWidth, height());
}

void FinderDrawerResizableColumn::applyWidth()
{
    const int width = int(std::lround(visibleWidth()));
    const int height = m_content ? m_content->height() : this->height();
    setFixedWidth(width);
    if (m_content) {
        m_content->setFixedWidth(width);
        if (m_content->minimumHeight() == m_content->maximumHeight())
            setFixedHeight(m_content->height());
        m_content->move(0, 0);
    }
    m_handle->setGeometry(width - kHandleWidth, 0, kHandleWidth, std::max(height, this->height()));
    m_handle->raise();
}

} // namespace quaymark
