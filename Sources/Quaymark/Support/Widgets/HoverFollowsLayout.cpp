#include "Support/Widgets/HoverFollowsLayout.hpp"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace quaymark {

HoverFollowsLayout* HoverFollowsLayout::install(QObject* owner)
{
    return new HoverFollowsLayout(owner);
}

HoverFollowsLayout::HoverFollowsLayout(QObject* owner)
    : QObject(owner)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

HoverFollowsLayout::~HoverFollowsLayout()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool HoverFollowsLayout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (auto* window = qobject_cast<QWindow*>(watched))
            m_pointerWindow = window;
        break;
    case QEvent::Leave:
        if (watched == m_pointerWindow)
            m_pointerWindow = nullptr;
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (m_pointerWindow && watched->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            if (window != watched && window->windowHandle() == m_pointerWindow)
                schedule();
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void HoverFollowsLayout::schedule()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &HoverFollowsLayout::recheck, Qt::QueuedConnection);
}

void HoverFollowsLayout::recheck()
{
    m_queued = false;
    QWindow* window = m_pointerWindow;
    if (!window || !window->isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget()
        || QWidget::mouseGrabber())
        return;
    QWidget* top = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->windowHandle() == window)
            top = candidate;
    if (!top || !top->isVisible())
        return;
    const QPoint global = QCursor::pos();
    const QPoint local = window->mapFromGlobal(global);
    if (!QRect(QPoint(), window->size()).contains(local))
        return;
    QWidget* under = top->childAt(local);
    if (!under)
        under = top;
    if (under->underMouse())
        return;
    QMouseEvent motion(QEvent::MouseMove, QPointF(local), QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton,
                       QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &motion);
}

} // namespace quaymark
