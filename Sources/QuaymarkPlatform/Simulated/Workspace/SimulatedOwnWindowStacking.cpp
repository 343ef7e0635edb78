#include "Simulated/Workspace/SimulatedOwnWindowStacking.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace quaymark::platform {

SimulatedOwnWindowStacking::SimulatedOwnWindowStacking(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QList<quint64> SimulatedOwnWindowStacking::frontToBack() const
{
    return m_frontToBack;
}

void SimulatedOwnWindowStacking::raise(const QWindow* window)
{
    if (!window || !window->handle())
        return;
    const quint64 id = quint64(window->winId());
    remove(id);
    m_frontToBack.prepend(id);
    if (m_frontToBack.size() > maximumWindows)
        m_frontToBack.resize(maximumWindows);
}

void SimulatedOwnWindowStacking::remove(quint64 id)
{
    m_frontToBack.removeAll(id);
}

bool SimulatedOwnWindowStacking::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::FocusIn:
        raise(window);
        break;
    case QEvent::Hide:
        if (window->handle())
            remove(quint64(window->winId()));
        break;
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed
            && window->handle())
            remove(quint64(window->winId()));
        break;
    default:
        break;
    }
    return false;
}

} // namespace quaymark::platform
