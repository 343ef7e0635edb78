#include "Views/Panel/List/PanelScrollOffsetReporter.hpp"

#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
QScrollArea* scrollOffsetEnclosingScrollView(QWidget* content)
{
    for (QWidget* up = content ? content->parentWidget() : nullptr; up; up = up->parentWidget()) {
        auto* scrollView = qobject_cast<QScrollArea*>(up);
        if (scrollView && scrollView->widget()
            && (scrollView->widget() == content || scrollView->widget()->isAncestorOf(content)))
            return scrollView;
    }
    return nullptr;
}
} // namespace

PanelScrollOffsetReporter::PanelScrollOffsetReporter(QWidget* content, PanelPageTransition& transition,
                                                     PanelListScrollSpy& spy)
    : QObject(content)
    , m_content(content)
    , m_transition(transition)
    , m_spy(spy)
{
    if (content)
        content->installEventFilter(this);
    refreshScrollView();
}

PanelScrollOffsetReporter::~PanelScrollOffsetReporter()
{
    removeObserver();
}

double PanelScrollOffsetReporter::scroll(QScrollArea* scrollView, double documentY)
{
    const QWidget* document = scrollView ? scrollView->widget() : nullptr;
    if (!document)
        return 0;
    const double maximum = std::max(0.0, double(document->height()) - scrollView->viewport()->height());
    const double target = std::isfinite(documentY) ? std::min(maximum, std::max(documentY, 0.0)) : 0.0;
    scrollView->verticalScrollBar()->setValue(int(std::lround(target)));
    return target;
}

bool PanelScrollOffsetReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::ParentChange)
        refreshScrollViewSoon();
    return QObject::eventFilter(watched, event);
}

void PanelScrollOffsetReporter::refreshScrollViewSoon()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refreshScrollView();
        },
        Qt::QueuedConnection);
}

void PanelScrollOffsetReporter::refreshScrollView()
{
    QScrollArea* found = scrollOffsetEnclosingScrollView(m_content);
    if (!found) {
        setShowsTopFade(false);
        return;
    }
    if (found == m_scrollView) {
        configureScrollView(found);
        reportOffset();
        return;
    }
    removeObserver();
    m_scrollView = found;
    configureScrollView(found);
    QScrollBar* bar = found->verticalScrollBar();
    m_observer = connect(bar, &QScrollBar::valueChanged, this, [this] { reportOffset(); });
    // The range follows the document's height.
    m_frameObserver = connect(bar, &QScrollBar::rangeChanged, this, [this] { m_spy.refresh(); });
    // Told a turn later: the scroll view usually goes with the panel that follows the flag.
    m_destroyedObserver = connect(found, &QObject::destroyed, this, [this] { setShowsTopFade(false); }, Qt::QueuedConnection);
    reportOffset();
}

void PanelScrollOffsetReporter::configureScrollView(QScrollArea* scrollView)
{
    // No bounce at the ends where a kinetic scroller drives the list.
    if (QScroller::hasScroller(scrollView->viewport())) {
        QScroller* scroller = QScroller::scroller(scrollView->viewport());
        QScrollerProperties properties = scroller->scrollerProperties();
        const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
        properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
        scroller->setScrollerProperties(properties);
    }
    m_transition.setScrollView(scrollView);
    m_spy.setClipView(scrollView->viewport());
    QPointer<QScrollArea> weak(scrollView);
    m_spy.setScrollHandler([weak](double documentY) { return scroll(weak, documentY); });
}

void PanelScrollOffsetReporter::reportOffset()
{
    if (!m_scrollView) {
        setShowsTopFade(false);
        return;
    }
    setShowsTopFade(topFadeAt(m_scrollView->verticalScrollBar()->value()));
    m_spy.refresh();
}

void PanelScrollOffsetReporter::removeObserver()
{
    // By handle: the scroll view may be part-way through its destructor (it deletes the content
    // that owns this reporter), no longer a QScrollArea.
    for (QMetaObject::Connection* connection : {&m_observer, &m_frameObserver, &m_destroyedObserver}) {
        disconnect(*connection);
        *connection = {};
    }
}

void PanelScrollOffsetReporter::setShowsTopFade(bool shows)
{
    if (shows == m_showsTopFade)
        return;
    m_showsTopFade = shows;
    Q_EMIT showsTopFadeChanged(shows);
}

} // namespace quaymark
