#include "Views/RunningAppsList/Rows/VerticalListToolbarState.hpp"

namespace quaymark {

VerticalListToolbarState::VerticalListToolbarState(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

void VerticalListToolbarState::setBarHovering(bool hovering)
{
    m_collapseTask.cancel();
    if (hovering) {
        if (m_isBarHovering)
            return;
        m_isBarHovering = true;
        Q_EMIT changed(Motion::none);
        return;
    }
    m_collapseTask = ScheduledTask(&m_scheduler, m_scheduler.after(collapseDelay, this, [this] {
        m_isBarHovering = false;
        m_isBarExpanded = false;
        Q_EMIT changed(Motion::collapse);
    }));
}

void VerticalListToolbarState::openBarTray()
{
    m_collapseTask.cancel();
    if (m_isBarExpanded)
        return;
    m_isBarExpanded = true;
    Q_EMIT changed(Motion::expand);
}

void VerticalListToolbarState::closeBarTray()
{
    if (!m_isBarExpanded)
        return;
    m_isBarExpanded = false;
    Q_EMIT changed(Motion::none);
}

void VerticalListToolbarState::showClosedPulse()
{
    m_pulseTask.cancel();
    m_isClosedPulseVisible = true;
    m_isClosedPulseBouncing = true;
    Q_EMIT changed(Motion::pulseIn);
    m_pulseTask = ScheduledTask(&m_scheduler, m_scheduler.after(bounceDuration, this, [this] {
        m_isClosedPulseBouncing = false;
        Q_EMIT changed(Motion::bounceBack);
        m_pulseTask = ScheduledTask(&m_scheduler, m_scheduler.after(pulseVisibleDuration, this, [this] {
            m_isClosedPulseVisible = false;
            Q_EMIT changed(Motion::pulseOut);
        }));
    }));
}

void VerticalListToolbarState::beginDrag(const QString& groupID, QStringList order)
{
    m_draggedBarGroupID = groupID;
    m_barOrderDraft = std::move(order);
    m_barSiblingMovesPaused = false;
    Q_EMIT changed(Motion::none);
}

void VerticalListToolbarState::setBarOrderDraft(QStringList order, bool siblingMovesPaused, bool animated)
{
    m_barSiblingMovesPaused = siblingMovesPaused;
    if (m_barOrderDraft == order)
        return;
    m_barOrderDraft = std::move(order);
    Q_EMIT changed(animated ? Motion::reorder : Motion::none);
}

void VerticalListToolbarState::endDrag()
{
    if (!m_draggedBarGroupID && !m_barOrderDraft)
        return;
    m_draggedBarGroupID.reset();
    m_barOrderDraft.reset();
    Q_EMIT changed(Motion::none);
}

} // namespace quaymark
