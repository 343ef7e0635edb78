#include "Stores/AppState.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace app_state_running_light_detail {
// How long after a VPN switch its state is read again.
constexpr Duration vpnRereadDelay{500};
} // namespace app_state_running_light_detail

std::optional<double> AppState::autoQuitProgress(const RunningAppInfo& app) const
{
    if (!m_autoQuit.isAutoQuitEnabled || !app.isRunning)
        return std::nullopt;
    const auto key = autoQuitKey(app.bundleIdentifier, app.bundleURL);
    if (!key)
        return std::nullopt;
    const auto started = m_autoQuit.autoQuitStartedAtByAppKey.constFind(*key);
    if (started == m_autoQuit.autoQuitStartedAtByAppKey.cend())
        return std::nullopt;
    const qint64 seconds = m_autoQuit.autoQuitSecondsByAppKey.value(*key, AutoQuitChoices::toRaw(m_autoQuit.defaultAutoQuitChoice));
    if (seconds <= 0)
        return std::nullopt;
    const double elapsed = double(started->msecsTo(now())) / 1000.0;
    return std::max(0.0, elapsed) / double(seconds);
}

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
    QPointer<AppState> self(this);
    reads->toggleVpn(m_background.shadowrocketInfo.isConnected, [self] {
        if (!self || !self->m_env.scheduler)
            return;
        self->m_env.scheduler->after(app_state_running_light_detail::vpnRereadDelay, self, [self] {
            if (self)
                self->refreshShadowrocketInfo(true);
        });
    });
}

} // namespace quaymark
