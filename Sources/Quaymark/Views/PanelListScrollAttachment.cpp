#include "Views/PanelListScrollAttachment.hpp"

#include "Views/PanelListScrollSpy.hpp"
#include "Views/PanelPageTransition.hpp"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quaymark {

double PanelListScrollAttachment::scroll(QScrollArea* scrollView, double documentY)
{
    if (!scrollView)
        return documentY;
    const QWidget* document = scrollView->widget();
    const double contentHeight = document ? document->height() : 0;
    const double maximum = std::max(0.0, contentHeight - scrollView->viewport()->height());
    const double y = std::isfinite(documentY) ? std::clamp(documentY, 0.0, maximum) : 0.0;
    scrollView->verticalScrollBar()->setValue(int(std::lround(y)));
    return y;
}

void PanelListScrollAttachment::attach(QScrollArea* scrollView, PanelPageTransition& transition, PanelListScrollSpy& spy)
{
    if (!scrollView)
        return;
    transition.setScrollView(scrollView);
    spy.setClipView(scrollView->viewport());
    QPointer<QScrollArea> weak(scrollView);
    spy.setScrollHandler([weak](double documentY) { return scroll(weak, documentY); });
    QScrollBar* bar = scrollView->verticalScrollBar();
    QPointer<PanelListScrollSpy> weakSpy(&spy);
    QObject::connect(bar, &QScrollBar::valueChanged, &spy, [weakSpy] {
        if (weakSpy)
            weakSpy->refresh();
    });
    // The range follows the content's height.
    QObject::connect(bar, &QScrollBar::rangeChanged, &spy, [weakSpy] {
        if (weakSpy)
            weakSpy->refresh();
    });
}

} // namespace quaymark
