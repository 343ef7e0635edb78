#include "Views/DockTiles/DockUtilityHitView.hpp"

#include "Support/QuaymarkScreens.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace quaymark {

DockUtilityHitView::DockUtilityHitView(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

QRectF DockUtilityHitView::screenFrame() const
{
    const QRectF global(QPointF(mapToGlobal(QPoint(0, 0))), QSizeF(size()));
    return QuaymarkScreens::toAppKit(global);
}

void DockUtilityHitView::pointerEntered()
{
    // Outside a window, or already inside: nothing to report. A first move counts as the entry.
    if (!window() || !isVisible() || m_pointerInside)
        return;
    m_pointerInside = true;
    if (hoverChanged)
        hoverChanged(true, screenFrame());
}

void DockUtilityHitView::enterEvent(QEnterEvent* event)
{
    pointerEntered();
    QWidget::enterEvent(event);
}

void DockUtilityHitView::mouseMoveEvent(QMouseEvent* event)
{
    pointerEntered();
    QWidget::mouseMoveEvent(event);
}

void DockUtilityHitView::leaveEvent(QEvent* event)
{
    if (m_pointerInside) {
        m_pointerInside = false;
        if (hoverChanged)
            hoverChanged(false, screenFrame());
    }
    QWidget::leaveEvent(event);
}

void DockUtilityHitView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        showMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_mouseDown = true;
        event->accept();
        return;
    }
    // A right press opens the menu through the context-menu event that follows it.
    event->accept();
}

void DockUtilityHitView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_mouseDown) {
        event->accept();
        return;
    }
    m_mouseDown = false;
    event->accept();
    // A release outside the tile ends the press without a click.
    if (rect().contains(event->position().toPoint()) && click)
        click();
}

void DockUtilityHitView::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's menu key has no pointer: the menu opens at the tile.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center());
    showMenu(at);
    event->accept();
}

void DockUtilityHitView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void DockUtilityHitView::hideEvent(QHideEvent* event)
{
    // A hidden tile has no pointer over it and no press in progress; the report goes out once.
    m_mouseDown = false;
    if (m_pointerInside) {
        m_pointerInside = false;
        if (hoverChanged)
            hoverChanged(false, screenFrame());
    }
    QWidget::hideEvent(event);
}

void DockUtilityHitView::showMenu(const QPoint& globalPosition)
{
    if (!window() || !menuProvider || m_menu)
        return;
    QMenu* menu = menuProvider(screenFrame());
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    QPointer<DockUtilityHitView> self(this);
    connect(menu, &QObject::destroyed, this, [self] {
        if (self)
            self->m_menu = nullptr;
    });
    menu->popup(globalPosition);
}

} // namespace quaymark
