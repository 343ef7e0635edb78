#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"

#include "Support/Apps/AppNameTooltip.hpp"

#include <QMouseEvent>
#include <QScrollBar>

namespace quaymark {

ApplicationDrawerAppListView::DrawerScrollView::DrawerScrollView(ApplicationDrawerDocumentEnvironment environment,
                                                                 QWidget* parent)
    : QScrollArea(parent)
    , m_environment(environment)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setWidgetResizable(false);
    m_document = new DocumentView(std::move(environment));
    setWidget(m_document);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { noteScrolled(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { noteScrolled(); });
}

const Clock& ApplicationDrawerAppListView::DrawerScrollView::clock() const
{
    return m_environment.scheduler ? m_environment.scheduler->clock() : SystemClock::shared();
}

void ApplicationDrawerAppListView::DrawerScrollView::noteScrolled()
{
    const Duration now = clock().monotonic();
    if (!m_nextTooltipSuppressAt || now >= *m_nextTooltipSuppressAt) {
        m_nextTooltipSuppressAt = now + seconds(kTooltipSuppressInterval);
        AppNameTooltipCoordinator::suppress(kTooltipSuppressSeconds);
        if (m_environment.hideHoverActions)
            m_environment.hideHoverActions();
    }
    if (!m_nextPanelScrollNoteAt || now >= *m_nextPanelScrollNoteAt) {
        m_nextPanelScrollNoteAt = now + seconds(kPanelScrollNoteInterval);
        m_document->model().noteScrollActivity();
    }
}

void ApplicationDrawerAppListView::DrawerScrollView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    noteScrolled();
}

void ApplicationDrawerAppListView::DrawerScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_document->model().layoutForWidth(viewport()->width());
}

void ApplicationDrawerAppListView::DrawerScrollView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_document->showBlankMenu(event->globalPosition().toPoint(), makeBlankMenu);
        event->accept();
        return;
    }
    QScrollArea::mousePressEvent(event);
}

ApplicationDrawerAppListView::DrawerScrollView*
ApplicationDrawerAppListView::make(QWidget* parent, const ApplicationDrawerDocumentEnvironment& environment) const
{
    auto* view = new DrawerScrollView(environment, parent);
    view->makeBlankMenu = makeBlankMenu;
    view->document().update(*this);
    return view;
}

void ApplicationDrawerAppListView::update(DrawerScrollView& view) const
{
    view.makeBlankMenu = makeBlankMenu;
    view.document().update(*this);
    view.updateGeometry();
    if (scrollResetToken != view.appliedScrollResetToken) {
        view.appliedScrollResetToken = scrollResetToken;
        view.scrollToTop();
    }
}

} // namespace quaymark
