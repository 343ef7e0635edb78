#include "Support/DockTiles/DockHoverTargetView.hpp"

namespace quaymark {

namespace {

void makeHoverRegionInert(QWidget* view)
{
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setAttribute(Qt::WA_NoSystemBackground);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setFocusPolicy(Qt::NoFocus);
}

bool regionShown(const QWidget* view)
{
    const QWidget* window = view->window();
    return window && window->isVisible() && view->isVisible();
}

QRectF regionScreenFrame(const QWidget* view)
{
    return QRectF(view->mapToGlobal(QPointF(0, 0)), QSizeF(view->size()));
}

} // namespace

DockHoverTargetView::DockHoverTargetView(DockHoverTracker& tracker, QWidget* parent)
    : QWidget(parent), m_tracker(&tracker)
{
    makeHoverRegionInert(this);
    m_registered = tracker.registerTarget(this);
}

DockHoverTargetView::~DockHoverTargetView()
{
    if (m_tracker)
        m_tracker->forgetTarget(this);
}

bool DockHoverTargetView::countsForHover() const
{
    return regionShown(this);
}

QRectF DockHoverTargetView::hoverScreenFrame() const
{
    if (m_frameProvider)
        return m_frameProvider().value_or(QRectF());
    return regionScreenFrame(this);
}

void DockHoverTargetView::hideEvent(QHideEvent* event)
{
    if (m_tracker)
        m_tracker->targetHidden(this);
    QWidget::hideEvent(event);
}

DockHoverBlockerView::DockHoverBlockerView(DockHoverTracker& tracker, QWidget* parent)
    : QWidget(parent), m_tracker(&tracker)
{
    makeHoverRegionInert(this);
    tracker.registerBlocker(this);
}

DockHoverBlockerView::~DockHoverBlockerView()
{
    if (m_tracker)
        m_tracker->unregisterBlocker(this);
}

bool DockHoverBlockerView::countsForHover() const
{
    return regionShown(this);
}

QRectF DockHoverBlockerView::hoverScreenFrame() const
{
    return regionScreenFrame(this);
}

void DockHoverBlockerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_tracker)
        m_tracker->blockersChanged();
}

void DockHoverBlockerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_tracker)
        m_tracker->blockersChanged();
}

} // namespace quaymark
