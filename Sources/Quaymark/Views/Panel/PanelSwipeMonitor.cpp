#include "Views/Panel/PanelSwipeMonitor.hpp"

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWindow>

namespace quaymark {

// The application-wide watch: every wheel event the window system hands a window passes here
// once, before any widget sees it; it is never consumed.
class PanelSwipeMonitor::Monitor final : public QObject {
public:
    explicit Monitor(PanelSwipeMonitor* view) : m_view(view) { QCoreApplication::instance()->installEventFilter(this); }
    ~Monitor() override
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && watched->isWindowType() && m_view)
            m_view->handle(*static_cast<QWheelEvent*>(event), static_cast<QWindow*>(watched));
        return false;
    }

private:
    QPointer<PanelSwipeMonitor> m_view;
};

PanelSwipeMonitor::PanelSwipeMonitor(QWidget* parent, const Clock& clock)
    : QWidget(parent)
    , m_recognizer(clock)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        lower();
    }
    syncMonitor();
    // Shown with its parent, also when that is already on screen.
    show();
}

PanelSwipeMonitor::~PanelSwipeMonitor()
{
    stop();
}

bool PanelSwipeMonitor::event(QEvent* event)
{
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange) {
        if (QWidget* parent = parentWidget()) {
            parent->installEventFilter(this);
            setGeometry(parent->rect());
            lower();
        }
        syncMonitor();
    }
    return QWidget::event(event);
}

bool PanelSwipeMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PanelSwipeMonitor::syncMonitor()
{
    stop();
    // In a window: somewhere below a top-level widget rather than one of its own.
    if (window() != this)
        m_monitor = new Monitor(this);
}

void PanelSwipeMonitor::stop()
{
    if (!m_monitor)
        return;
    // The watch may be the one delivering the event that removes this view.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(m_monitor);
    m_monitor->deleteLater();
    m_monitor = nullptr;
}

QRectF PanelSwipeMonitor::visibleRect() const
{
    if (!isVisible())
        return {};
    QRect visible = rect();
    const QWidget* child = this;
    QPoint offset; // from this view to the ancestor's coordinates
    for (const QWidget* ancestor = parentWidget(); ancestor && !child->isWindow(); ancestor = ancestor->parentWidget()) {
        offset += child->pos();
        visible &= ancestor->rect().translated(-offset);
        child = ancestor;
    }
    return QRectF(visible);
}

PanelSwipeScroll PanelSwipeMonitor::scrollFor(const QWheelEvent& event, const QWindow* eventWindow) const
{
    PanelSwipeScroll scroll;
    switch (event.phase()) {
    case Qt::NoScrollPhase: scroll.phase = PanelSwipeScroll::Phase::none; break;
    case Qt::ScrollBegin: scroll.phase = PanelSwipeScroll::Phase::began; break;
    case Qt::ScrollUpdate: scroll.phase = PanelSwipeScroll::Phase::changed; break;
    case Qt::ScrollEnd: scroll.phase = PanelSwipeScroll::Phase::ended; break;
    case Qt::ScrollMomentum:
        scroll.phase = PanelSwipeScroll::Phase::changed;
        scroll.momentum = true;
        break;
    }
    const QWidget* top = window();
    scroll.inViewWindow = top != this && eventWindow && top->windowHandle() == eventWindow;
    // A window's coordinates are those of its top-level widget.
    scroll.location = scroll.inViewWindow ? mapFrom(top, event.position()) : QPointF();
    scroll.visibleRect = visibleRect();
    // Touchpads report points; a device without them reports eighths of a degree.
    scroll.delta = !event.pixelDelta().isNull() ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 8.0;
    scroll.inverted = event.inverted();
    return scroll;
}

void PanelSwipeMonitor::handle(const QWheelEvent& event, const QWindow* eventWindow)
{
    const std::optional<bool> towardNext = m_recognizer.handle(scrollFor(event, eventWindow));
    // The handler may replace the list, this view with it.
    if (towardNext && m_onSwipe) {
        const SwipeHandler handler = m_onSwipe;
        handler(*towardNext);
    }
}

} // namespace quaymark
