#include "Views/DockTiles/AppMenuButtonHostView.hpp"

#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"
#include "Views/DockTiles/AppContextMenuPresentation.hpp"

#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace quaymark {

namespace {

const char* const menuButtonHostObjectName = "appMenuButtonHostView";

} // namespace

AppMenuButtonHostView::AppMenuButtonHostView(QWidget& button)
    : MenuGestureHost(button, menuButtonHostObjectName)
{
}

AppMenuButtonHostView* AppMenuButtonHostView::of(const QWidget& button)
{
    return find<AppMenuButtonHostView>(button, menuButtonHostObjectName);
}

AppMenuButtonHostView* AppMenuButtonHostView::install(QWidget& button, Binding binding)
{
    AppMenuButtonHostView* host = findOrMake<AppMenuButtonHostView>(button, menuButtonHostObjectName);
    host->m_binding = std::move(binding);
    return host;
}

QPointF AppMenuButtonHostView::buttonAnchor() const
{
    return m_target ? QPointF(0, m_target->height() + kMenuGap) : QPointF();
}

bool AppMenuButtonHostView::isInVisibleWindow() const
{
    return m_target && m_target->isVisible() && m_target->window()->isVisible();
}

bool AppMenuButtonHostView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        notePress(button == Qt::RightButton);
        if (button != Qt::LeftButton && button != Qt::RightButton)
            return false;
        presentMenu(m_target, buttonAnchor(), true);
        return true;
    }
    return isContextMenuAfterPress(event);
}

void AppMenuButtonHostView::presentMenu(QWidget* from, const QPointF& at, bool reportsButtonState)
{
    const std::optional<RunningAppInfo> app = m_binding.app ? m_binding.app() : std::nullopt;
    if (!app)
        return;
    QMenu* menu = m_binding.makeMenu ? m_binding.makeMenu() : nullptr;
    if (!menu && m_binding.standardMenu)
        menu = m_binding.standardMenu(*app, m_binding.window);
    if (!menu)
        return;
    m_shownMenu = menu;
    AppMenuPresentationCoordinator::shared().begin();
    if (reportsButtonState && m_binding.onMenuWillOpen)
        m_binding.onMenuWillOpen();
    QPointer<AppMenuButtonHostView> self(this);
    presentTrackedMenuAfterBegin(menu, from, at, [self, reportsButtonState] {
        if (reportsButtonState && self && self->m_binding.onMenuDidClose)
            self->m_binding.onMenuDidClose();
    });
}

} // namespace quaymark
