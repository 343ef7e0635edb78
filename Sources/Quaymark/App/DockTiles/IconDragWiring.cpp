#include "App/DockTiles/IconDragWiring.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Style/OwnNativeWindow.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Platform/Workspace/OwnWindowStacking.hpp"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace quaymark {

namespace {

// The program's visible top-level windows in the desktop's stacking order, front-most first.
// A window the desktop does not stack is left out: the controller ranks it last.
QList<QWidget*> iconDragStackedWindows(const platform::OwnWindowStacking* stacking)
{
    QList<QWidget*> order;
    if (!stacking)
        return order;
    QHash<quint64, QWidget*> byID;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (const WId native = currentNativeWindow(widget); widget->isVisible() && native)
            byID.insert(quint64(native), widget);
    for (const quint64 id : stacking->frontToBack())
        if (QWidget* widget = byID.take(id))
            order.append(widget);
    return order;
}

} // namespace

void IconDragWiring::install(QObject* context, Scheduler& scheduler, NotificationCenter& notifications,
                             std::shared_ptr<platform::OwnWindowStacking> stacking,
                             std::function<void(const QString& tileKey)> dockTileFlyBack)
{
    IconDragEnvironment drag;
    drag.scheduler = &scheduler;
    drag.notifications = &notifications;
    drag.windowsFrontToBack = [stacking = std::move(stacking)] { return iconDragStackedWindows(stacking.get()); };
    drag.dockTileFlyBack = std::move(dockTileFlyBack);
    IconDragController::shared().setEnvironment(std::move(drag));
    IconFlightEnvironment flight;
    flight.scheduler = &scheduler;
    IconFlight::setEnvironment(std::move(flight));
    // Nothing of the program is asked after it went: a drag ends, flights land.
    QObject::connect(context, &QObject::destroyed, context, [] {
        IconDragController::shared().cancelImmediately();
        IconDragController::shared().setEnvironment({});
        IconFlight::setEnvironment({});
    });
}

} // namespace quaymark
