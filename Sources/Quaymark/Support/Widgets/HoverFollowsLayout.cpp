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
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The window the pointer is in, until its leave.
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            m_pointerWindow = window;
            if (event->spontaneous())
                m_tried = nullptr;
        }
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
    // The server's pointer: the window's last motion may be old (a drag had the motions since).
    const QPointF local(window->mapFromGlobal(QCursor::pos()));
    if (!QRectF(QPointF(), window->size()).contains(local))
        return;
    QWidget* under = top->childAt(local.toPoint());
    if (!under)
        under = top;
    // Once per widget while the pointer stays: one the toolkit does not take the crossing for
    // gets no motion at each of its window's later moves.
    if (under->underMouse() || under == m_tried)
        return;
    m_tried = under;
    QMouseEvent motion(QEvent::MouseMove, local, local, window->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                       QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &motion);
}

} // namespace quaymark
