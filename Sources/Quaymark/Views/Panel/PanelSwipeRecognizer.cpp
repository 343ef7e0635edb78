#include "Views/Panel/PanelSwipeRecognizer.hpp"

#include <cmath>

namespace quaymark {

std::optional<bool> PanelSwipeRecognizer::handle(const PanelSwipeScroll& scroll)
{
    using Phase = PanelSwipeScroll::Phase;
    // Inertia and plain wheels (no gesture phases) never swipe.
    if (scroll.momentum || scroll.phase == Phase::none)
        return std::nullopt;
    if (!scroll.inViewWindow)
        return std::nullopt;
    if (scroll.phase == Phase::ended || scroll.phase == Phase::cancelled) {
        m_firedAt.reset();
        return std::nullopt;
    }
    const Duration now = m_clock.monotonic();
    if (m_firedAt && now - *m_firedAt < lockAfterSwipe)
        return std::nullopt;
    m_firedAt.reset();
    if (scroll.phase == Phase::began) {
        if (!scroll.visibleRect.contains(scroll.location)) {
            m_fired = true;
            return std::nullopt;
        }
        m_deltaX = 0;
        m_deltaY = 0;
        m_fired = false;
    }
    if (m_fired)
        return std::nullopt;
    m_deltaX += scroll.delta.x();
    m_deltaY += scroll.delta.y();
    if (std::abs(m_deltaX) > minimumDistance && std::abs(m_deltaX) > 2 * std::abs(m_deltaY)) {
        m_fired = true;
        m_firedAt = now;
        const double direction = scroll.inverted ? m_deltaX : -m_deltaX;
        return direction < 0;
    }
    return std::nullopt;
}

} // namespace quaymark
