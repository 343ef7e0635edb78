#include "Services/TabPreviews/BrowserTabPreviewDrawerModels.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// Minimum edges included, maximum edges excluded.
bool tabPreviewPlacementContains(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() < rect.top() + rect.height();
}

} // namespace

void BrowserTabPreviewDrawerPlacementModel::setTabFrame(const std::optional<QRectF>& frame)
{
    if (m_tabFrame == frame)
        return;
    m_tabFrame = frame;
    Q_EMIT tabFrameChanged();
}

void BrowserTabPreviewDrawerPlacementModel::beginHover(const std::optional<QRectF>& rowFrame)
{
    transitTabFrame = rowFrame;
    updateContentHeight(std::nullopt);
    ++m_measurementGeneration;
    Q_EMIT measurementGenerationChanged();
}

void BrowserTabPreviewDrawerPlacementModel::updateContentHeight(std::optional<double> height)
{
    if (height && std::isfinite(*height) && *height > 0) {
        const double rounded = std::ceil(*height);
        if (m_contentHeight == rounded)
            return;
        m_contentHeight = rounded;
        Q_EMIT contentHeightChanged();
        return;
    }
    if (!m_contentHeight)
        return;
    m_contentHeight.reset();
    Q_EMIT contentHeightChanged();
}

bool BrowserTabPreviewDrawerPlacementModel::protectsTransit(QPointF mouse, const QRectF& drawerFrame) const
{
    const std::optional<QRectF> row = transitTabFrame ? transitTabFrame : m_tabFrame;
    if (!row)
        return false;
    const double t = transitTolerance;
    if (tabPreviewPlacementContains(row->adjusted(-t, -t, t, t), mouse))
        return true;
    const double left = std::min(drawerFrame.left(), row->right()) - t;
    const double right = std::max(row->right(), drawerFrame.left()) + t;
    // The row's band grown by the tolerance above and below (top-left origin: minY is the top).
    const QRectF corridor(left, row->top() - t, std::max(1.0, right - left), row->height() + 2 * t);
    return tabPreviewPlacementContains(corridor, mouse);
}

BrowserTabPreviewActionFeedbackModel::BrowserTabPreviewActionFeedbackModel(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

void BrowserTabPreviewActionFeedbackModel::setCopied(bool copied)
{
    m_clearTask.cancel();
    m_value.reset();
    m_isCopied = copied;
    Q_EMIT changed();
}

void BrowserTabPreviewActionFeedbackModel::show(const BrowserTabPreviewActionFeedback& feedback)
{
    m_clearTask.cancel();
    m_value = feedback;
    Q_EMIT changed();
    m_clearTask = ScheduledTask(&m_scheduler, m_scheduler.after(shownFor, this, [this] {
        m_value.reset();
        Q_EMIT changed();
    }));
}

void BrowserTabPreviewActionFeedbackModel::clear()
{
    m_clearTask.cancel();
    m_value.reset();
    m_isCopied = false;
    Q_EMIT changed();
}

} // namespace quaymark
