#include "Views/AppLibrary/ApplicationDrawerGridPressTracker.hpp"

#include <cmath>

namespace quaymark {

void ApplicationDrawerGridPressTracker::press(const QPointF& point, std::optional<QString> appID)
{
    m_appID = std::move(appID);
    m_point = point;
    m_didStartDrag = false;
}

bool ApplicationDrawerGridPressTracker::withinTolerance(const QPointF& point) const
{
    if (!m_point)
        return false;
    const QPointF delta = point - *m_point;
    return std::hypot(delta.x(), delta.y()) <= kClickTolerance;
}

std::optional<QString> ApplicationDrawerGridPressTracker::dragCandidate(const QPointF& point) const
{
    if (m_didStartDrag || !m_point || withinTolerance(point))
        return std::nullopt;
    return m_appID;
}

void ApplicationDrawerGridPressTracker::beginDrag()
{
    if (m_point)
        m_didStartDrag = true;
}

std::optional<QString> ApplicationDrawerGridPressTracker::release(const QPointF& point, const std::optional<QString>& appUnderPoint)
{
    std::optional<QString> clicked;
    if (!m_didStartDrag && m_point && m_appID && withinTolerance(point) && appUnderPoint == m_appID)
        clicked = m_appID;
    reset();
    return clicked;
}

void ApplicationDrawerGridPressTracker::reset()
{
    m_appID.reset();
    m_point.reset();
    m_didStartDrag = false;
}

ApplicationDrawerGridPressTracker::State ApplicationDrawerGridPressTracker::state() const
{
    if (!m_point)
        return State::idle;
    return m_didStartDrag ? State::dragging : State::pressed;
}

} // namespace quaymark
