#include "Views/Finder/Columns/FinderDrawerVerticalScrollConfigurator.hpp"

#include "Foundation/Scheduler.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

double verticalScrollStep(double distance)
{
    using Configurator = FinderDrawerVerticalScrollConfigurator;
    const double step = distance < 0 ? Configurator::kMaxStep
                                     : (1 - distance / Configurator::kEdgeWidth) * Configurator::kMaxStep;
    return std::max(step, Configurator::kMinStep);
}

} // namespace

FinderDrawerVerticalScrollConfigurator::FinderDrawerVerticalScrollConfigurator(QWidget* anchor, Scheduler& scheduler,
                                                                               QObject* parent)
    : QObject(parent)
    , m_anchor(anchor)
    , m_scheduler(scheduler)
{
}

FinderDrawerVerticalScrollConfigurator::~FinderDrawerVerticalScrollConfigurator()
{
    stopAutoScroll();
}

void FinderDrawerVerticalScrollConfigurator::update(bool isFolderDragActive, const QString& resetID)
{
    QPointer<FinderDrawerVerticalScrollConfigurator> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, isFolderDragActive, resetID] {
            if (self)
                self->configure(isFolderDragActive, resetID);
        },
        Qt::QueuedConnection);
}

QScrollArea* FinderDrawerVerticalScrollConfigurator::enclosingScrollArea(QWidget* widget)
{
    for (QWidget* ancestor = widget; ancestor; ancestor = ancestor->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(ancestor); area && area != widget)
            return area;
    return nullptr;
}

void FinderDrawerVerticalScrollConfigurator::configure(bool isFolderDragActive, const QString& resetID)
{
    QScrollArea* area = m_anchor ? enclosingScrollArea(m_anchor) : nullptr;
    if (!area) {
        stopAutoScroll();
        return;
    }
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    area->setContentsMargins(0, 0, 0, 0);
    updateAutoScroll(isFolderDragActive, area);
    if (m_lastResetID != resetID) {
        m_lastResetID = resetID;
        scrollToTop(area);
    }
}

void FinderDrawerVerticalScrollConfigurator::updateAutoScroll(bool isActive, QScrollArea* scrollArea)
{
    m_scrollArea = scrollArea;
    if (!isActive) {
        stopAutoScroll();
        return;
    }
    if (m_autoScrollTask)
        return;
    m_autoScrollTask = m_scheduler.every(kTimerInterval, this, [this] { autoScrollIfNeeded(); });
}

void FinderDrawerVerticalScrollConfigurator::stopAutoScroll()
{
    if (m_autoScrollTask)
        m_scheduler.cancel(m_autoScrollTask);
    m_autoScrollTask = 0;
    m_scrollArea.clear();
}

std::optional<double> FinderDrawerVerticalScrollConfigurator::autoScrollDelta(double y, double height)
{
    if (!(height > 0))
        return std::nullopt;
    const double fromTop = y;
    if (fromTop < kEdgeWidth)
        return -verticalScrollStep(fromTop);
    const double fromBottom = height - fromTop;
    if (fromBottom < kEdgeWidth)
        return verticalScrollStep(fromBottom);
    return std::nullopt;
}

void FinderDrawerVerticalScrollConfigurator::autoScrollIfNeeded()
{
    const bool pressed = primaryButtonPressed ? primaryButtonPressed()
                                              : bool(QGuiApplication::mouseButtons() & Qt::LeftButton);
    if (!pressed) {
        stopAutoScroll();
        return;
    }
    QScrollArea* area = m_scrollArea;
    if (!area || !area->window() || !area->isVisible())
        return;
    const QPoint global = pointer ? pointer() : QCursor::pos();
    const QPoint local = area->viewport()->mapFromGlobal(global);
    if (const std::optional<double> delta = autoScrollDelta(local.y(), area->viewport()->height()))
        scrollVertically(*delta, area);
}

void FinderDrawerVerticalScrollConfigurator::scrollVertically(double delta, QScrollArea* scrollArea)
{
    if (!scrollArea || !scrollArea->widget())
        return;
    QScrollBar* bar = scrollArea->verticalScrollBar();
    const double current = bar->value();
    const double most = std::max(scrollArea->widget()->height() - scrollArea->viewport()->height(), 0);
    const double target = std::clamp(current + delta, 0.0, most);
    if (std::abs(target - current) < 0.5)
        return;
    bar->setValue(int(std::lround(target)));
}

void FinderDrawerVerticalScrollConfigurator::scrollToTop(QScrollArea* scrollArea)
{
    if (!scrollArea || !scrollArea->widget())
        return;
    scrollArea->verticalScrollBar()->setValue(0);
}

} // namespace quaymark
