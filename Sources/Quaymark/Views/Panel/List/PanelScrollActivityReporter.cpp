#include "Views/Panel/List/PanelScrollActivityReporter.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quaymark {

PanelScrollActivityReporter::PanelScrollActivityReporter(QWidget* view, std::function<void()> stamp)
    : QObject(view)
    , m_view(view)
    , m_stamp(std::move(stamp))
{
    if (view)
        view->installEventFilter(this);
    refreshMonitor();
}

PanelScrollActivityReporter::~PanelScrollActivityReporter()
{
    removeMonitor();
}

void PanelScrollActivityReporter::refreshMonitor()
{
    if (!m_view || !m_view->window()->isVisible()) {
        removeMonitor();
        return;
    }
    if (m_monitoring)
        return;
    // Wheel events reach whichever view is under the pointer: all of them are looked at.
    QCoreApplication::instance()->installEventFilter(this);
    m_monitoring = true;
}

void PanelScrollActivityReporter::removeMonitor()
{
    if (!m_monitoring)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    m_monitoring = false;
}

bool PanelScrollActivityReporter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_view && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::ParentChange)) {
        // The window's own visibility changes reach its children as show and hide events.
        QMetaObject::invokeMethod(this, &PanelScrollActivityReporter::refreshMonitor, Qt::QueuedConnection);
        return false;
    }
    if (type != QEvent::Wheel || !m_monitoring || !m_view)
        return false;
    const QWidget* panelWindow = m_view->window();
    bool counts = false;
    if (const auto* widget = qobject_cast<const QWidget*>(watched))
        counts = widget->window() == panelWindow;
    else if (const auto* window = qobject_cast<const QWindow*>(watched))
        counts = window == panelWindow->windowHandle();
    else
        counts = true; // an event of no window
    // A wheel event travels from the window to the widget under the pointer: one stamp for the
    // window's delivery and one for each widget on the way is harmless, the stamp is a moment.
    if (counts && m_stamp)
        m_stamp();
    return false;
}

} // namespace quaymark
