#include "App/DockTiles/IconDragWiring.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quaymark {

namespace {

// The program's windows most recently focused first: the stacking order Qt can see without
// asking the window manager. Bounded; closed windows drop out.
class FocusOrderedWindows final : public QObject {
public:
    static constexpr int kMaximumWindows = 32;

    explicit FocusOrderedWindows(QObject* parent) : QObject(parent)
    {
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { noteActive(); });
    }

    QList<QWidget*> frontToBack()
    {
        noteActive();
        QList<QWidget*> order;
        for (const QPointer<QWidget>& window : std::as_const(m_order))
            if (window && window->isVisible())
                order.append(window.data());
        return order;
    }

private:
    void noteActive()
    {
        QWidget* active = QApplication::activeWindow();
        m_order.removeIf([active](const QPointer<QWidget>& window) { return !window || window == active; });
        if (!active)
            return;
        m_order.prepend(active);
        while (m_order.size() > kMaximumWindows)
            m_order.removeLast();
    }

    QList<QPointer<QWidget>> m_order;
};

} // namespace

void IconDragWiring::install(QObject* context, Scheduler& scheduler, NotificationCenter& notifications,
                             std::function<void(const QString& tileKey)> dockTileFlyBack)
{
    auto* windows = new FocusOrderedWindows(context);
    IconDragEnvironment drag;
    drag.scheduler = &scheduler;
    drag.notifications = &notifications;
    drag.windowsFrontToBack = [guard = QPointer<FocusOrderedWindows>(windows)] {
        return guard ? guard->frontToBack() : QList<QWidget*>();
    };
    drag.dockTileFlyBack = std::move(dockTileFlyBack);
    IconDragController::shared().setEnvironment(std::move(drag));
    IconFlightEnvironment flight;
    flight.scheduler = &scheduler;
    IconFlight::setEnvironment(std::move(flight));
    // Nothing of the program is asked after it went: a drag ends, flights land.
    QObject::connect(context, &QObject::destroyed, [] {
        IconDragController::shared().cancelImmediately();
        IconDragController::shared().setEnvironment({});
        IconFlight::setEnvironment({});
    });
}

} // namespace quaymark
