#include "Stores/AppState/AppState.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace app_state_running_light_detail {
// How long after a VPN switch its state is read again to confirm it.
constexpr Duration vpnRereadDelay{900};
} // namespace app_state_running_light_detail

RunningStatusLightState AppState::displayedRunningLightState(RunningStatusLightState state) const
{
    if (state.kind != RunningStatusLightState::Kind::running)
        return state;
    if (!m_autoQuit.isAutoQuitEnabled)
        return RunningStatusLightState::dot();
    if (m_autoQuit.defaultAutoQuitChoice != AutoQuitChoice::off || !m_autoQuit.autoQuitSecondsByAppKey.isEmpty())
        return state;
    return RunningStatusLightState::dot();
}

void AppState::toggleShadowrocketVPN()
{
    const auto& reads = m_env.seams.backgroundReads;
    if (!reads)
        return;
    const bool wasConnected = m_background.shadowrocketInfo.isConnected;
    // The switch moves before the VPN does; the read that follows puts it back if the VPN did not.
    m_background.shadowrocketInfo.isConnected = !wasConnected;
    Q_EMIT shadowrocketInfoChanged();
    QPointer<AppState> self(this);
    reads->toggleVpn(wasConnected, [self] {
        if (!self || !self->m_env.scheduler)
            return;
        self->m_env.scheduler->after(app_state_running_light_detail::vpnRereadDelay, self, [self] {
            if (self)
                self->refreshShadowrocketInfo(true);
        });
    });
}

} // namespace quaymark
