#include "Services/Panel/EdgeHoverMonitor.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"


namespace quaymark {

void EdgeHoverMonitor::installNotchObserversIfNeeded()
{
    if (!m_observers.isEmpty())
        return;
    // Both run on the main thread (the context's); the context drops them with the monitor.
    m_observers.append(NotificationCenter::shared().observe(QuaymarkConfigurationStore::didChangeNotification, this,
                                                            [this](const Notification&) { refreshNotchSetting(); }));
    m_screenObserver = connect(&m_panel.displays(), &platform::Displays::screenParametersChanged, this,
                               [this] { rebuildNotchRegions(); });
}

void EdgeHoverMonitor::refreshNotchSetting()
{
    const bool enabled = m_configuration && m_configuration->withConfiguration([](const QuaymarkConfiguration& c) {
        return c.notchHoverOpensMainPanel;
    });
    if (enabled == m_isNotchHoverEnabled)
        return;
    m_isNotchHoverEnabled = enabled;
    rebuildNotchRegions();
    updateNotchHover(m_panel.displays().pointerLocation(), m_panel.scheduler().clock().now());
}

void EdgeHoverMonitor::rebuildNotchRegions()
{
    m_notchHoverSession.clear();
    if (!m_isNotchHoverEnabled) {
        m_notchRegions.clear();
        return;
    }
    QList<NotchRegion> regions;
    for (const auto& screen : m_panel.displays().displays())
        regions.append({screen, NotchHoverSession::region(screen)});
    m_notchRegions = std::move(regions);
}

bool EdgeHoverMonitor::updateNotchHover(const QPointF& mouse, const QDateTime& now)
{
    if (!m_isNotchHoverEnabled)
        return false;
    std::optional<platform::Display> hit;
    for (const auto& entry : m_notchRegions) {
        if (AppKitRect::contains(entry.region, mouse)) {
            hit = entry.screen;
            break;
        }
    }
    const bool panelAway = !m_panel.isShown() || AppKitRect::contains(m_panel.reach(), mouse);
    const auto hitFrame = hit ? std::optional<QRectF>(hit->frame) : std::nullopt;
    const bool buttonsPressed = hit && m_panel.displays().pressedMouseButtons() != 0;
    const NotchHoverSession::Update update = m_notchHoverSession.update(hitFrame, panelAway, buttonsPressed, now);
    if (update.opensPanel) {
        m_activeEdgeScreenFrame = hit->frame;
        m_panel.show(PanelDisplayReason::edgeHover(), *hit, false, true, true);
    }
    return update.isActive;
}

} // namespace quaymark
