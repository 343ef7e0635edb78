#include "Support/Widgets/WindowVisibilityProbe.hpp"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quaymark {

WindowVisibilityProbe::WindowVisibilityProbe(QWidget* watched) : QObject(watched), m_watched(watched)
{
    watched->installEventFilter(this);
    watchWindow();
    scheduleReport();
}

bool WindowVisibilityProbe::isWindowVisible(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QWidget* window = widget->window();
    if (!window->isVisible() || window->isMinimized())
        return false;
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

void WindowVisibilityProbe::watchWindow()
{
    QWidget* window = m_watched ? m_watched->window() : nullptr;
    if (window != m_window) {
        if (m_window && m_window != m_watched)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window && m_window != m_watched)
            m_window->installEventFilter(this);
    }
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (m_handle)
            m_handle->installEventFilter(this);
    }
}

bool WindowVisibilityProbe::eventFilter(QObject* object, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange:
        watchWindow();
        scheduleReport();
        break;
    default:
        break;
    }
    return QObject::eventFilter(object, event);
}

void WindowVisibilityProbe::scheduleReport()
{
    if (m_reportScheduled)
        return;
    m_reportScheduled = true;
    QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
}

void WindowVisibilityProbe::report()
{
    m_reportScheduled = false;
    const bool visible = isWindowVisible(m_watched);
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT visibilityChanged(visible);
}

} // namespace quaymark
