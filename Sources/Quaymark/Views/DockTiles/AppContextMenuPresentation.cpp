#include "Views/DockTiles/AppContextMenuPresentation.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/DockTiles/AppContextMenuAnchor.hpp"
#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"
#include "Views/DockTiles/AppMenuMouseTracker.hpp"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <memory>

namespace quaymark {

namespace {

bool menuViewHasWindow(const QWidget* view)
{
    return view && view->window() && view->window()->windowHandle();
}

int topLevelSubmenuCount(const QMenu& menu)
{
    int count = 0;
    for (const QAction* action : menu.actions())
        count += action->menu() ? 1 : 0;
    return count;
}

} // namespace

QPointF adjustedAppContextMenuAnchorPoint(QMenu& menu, QWidget* view, QPointF preferredPoint)
{
    if (!menuViewHasWindow(view))
        return preferredPoint;
    menu.ensurePolished();
    double submenuWidth = 0;
    for (const QAction* action : menu.actions())
        if (QMenu* submenu = action->menu()) {
            submenu->ensurePolished();
            submenuWidth = std::max(submenuWidth, double(submenu->sizeHint().width()));
        }
    if (!(submenuWidth > 0))
        return preferredPoint;
    const QPointF screenPoint = view->mapToGlobal(preferredPoint);
    QScreen* screen = QGuiApplication::screenAt(screenPoint.toPoint());
    if (!screen)
        screen = view->window()->windowHandle()->screen();
    if (!screen)
        return preferredPoint;
    const double x = AppContextMenuAnchor::adjustedX(screenPoint.x(), menu.sizeHint().width(), submenuWidth,
                                                     QRectF(screen->availableGeometry()));
    if (x == screenPoint.x())
        return preferredPoint;
    return view->mapFromGlobal(QPointF(x, screenPoint.y()));
}

void popUpAppContextMenu(QMenu* menu, QWidget* view, QPointF point, std::function<void()> closed)
{
    if (!menu) {
        if (closed)
            closed();
        return;
    }
    const QPointF anchor = adjustedAppContextMenuAnchorPoint(*menu, view, point);
    QuaymarkDiagnostics::debug(QStringLiteral("context_menu_popup_attempt items=%1 submenus=%2 anchor_finite=%3 anchor_window=%4")
                                   .arg(menu->actions().size())
                                   .arg(topLevelSubmenuCount(*menu))
                                   .arg(std::isfinite(anchor.x()) && std::isfinite(anchor.y()) ? QStringLiteral("true") : QStringLiteral("false"))
                                   .arg(menuViewHasWindow(view) ? QStringLiteral("true") : QStringLiteral("false")));
    // Runs once: after the menu hid, or when it went with its parent while open.
    auto pending = std::make_shared<std::function<void()>>(std::move(closed));
    const auto finish = [pending] {
        if (!pending || !*pending) {
            return;
        }
        const std::function<void()> run = std::exchange(*pending, {});
        QuaymarkDiagnostics::debug(QStringLiteral("context_menu_popup_returned"));
        run();
    };
    QObject::connect(menu, &QObject::destroyed, qApp, finish);
    // After the menu is off screen (and a chosen item ran): the widget below sees no open menu.
    QObject::connect(
        menu, &QMenu::aboutToHide, menu,
        [menu, finish] {
            finish();
            menu->deleteLater();
        },
        Qt::QueuedConnection);
    const QPoint global = view ? view->mapToGlobal(anchor).toPoint() : anchor.toPoint();
    menu->popup(global);
}

void presentTrackedMenuAfterBegin(QMenu* menu, QWidget* view, QPointF point, std::function<void()> closed)
{
    QPointer<QMenu> shownMenu(menu);
    QPointer<QWidget> shownView(view);
    QMetaObject::invokeMethod(
        qApp,
        [shownMenu, shownView, point, closed = std::move(closed)] {
            AppMenuPresentationCoordinator& coordinator = AppMenuPresentationCoordinator::shared();
            if (!shownView || !shownMenu) {
                if (shownMenu)
                    shownMenu->deleteLater();
                coordinator.end();
                if (closed)
                    closed();
                return;
            }
            QPointer<AppMenuMouseTracker> tracker;
            const AppMenuPresentationCoordinator::Environment& environment = coordinator.environment();
            if (environment.scheduler) {
                tracker = new AppMenuMouseTracker(shownMenu, shownView, *environment.scheduler, environment.pointer,
                                                  shownMenu.data());
                tracker->start();
            }
            popUpAppContextMenu(shownMenu, shownView, point, [tracker, closed] {
                if (tracker)
                    tracker->stop();
                AppMenuPresentationCoordinator::shared().end();
                if (closed)
                    closed();
            });
        },
        Qt::QueuedConnection);
}

void presentQuaymarkTrackedMenu(QMenu* menu, QWidget* view, QPointF point, std::function<void()> closed)
{
    AppMenuPresentationCoordinator& coordinator = AppMenuPresentationCoordinator::shared();
    coordinator.begin();
    if (coordinator.environment().setTabPreviewMenuProtection)
        coordinator.environment().setTabPreviewMenuProtection(true);
    presentTrackedMenuAfterBegin(menu, view, point, [closed = std::move(closed)] {
        const AppMenuPresentationCoordinator::Environment& environment = AppMenuPresentationCoordinator::shared().environment();
        if (environment.setTabPreviewMenuProtection)
            environment.setTabPreviewMenuProtection(false);
        if (closed)
            closed();
    });
}

} // namespace quaymark
