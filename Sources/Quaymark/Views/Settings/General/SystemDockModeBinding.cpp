#include "Views/Settings/General/SystemDockModeBinding.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Stores/AppState/AppState.hpp"

namespace quaymark {

SystemDockMode SystemDockModeRules::derive(bool isSystemDockDisabled, const std::optional<VeroVavoroState>& autohide)
{
    if (isSystemDockDisabled)
        return SystemDockMode::alwaysHide;
    if (autohide && autohide->isAvailable && !autohide->isLoading)
        return autohide->isOn ? SystemDockMode::autoHide : SystemDockMode::show;
    return SystemDockMode::unknown;
}

QString SystemDockModeRules::title(SystemDockMode mode, const std::optional<VeroVavoroState>& autohide)
{
    return SystemDockModes::title(mode, autohide && !autohide->isAvailable);
}

bool SystemDockModeRules::isRowEnabled(SystemDockMode mode, const std::optional<VeroVavoroState>& autohide)
{
    return mode != SystemDockMode::unknown && !(autohide && autohide->isBusy);
}

SystemDockModeBinding::SystemDockModeBinding(AppState& state, SystemDockModeServices services)
    : m_state(&state)
    , m_services(std::move(services))
{
}

std::optional<VeroVavoroState> SystemDockModeBinding::autohideState() const
{
    if (!m_services.switches)
        return std::nullopt;
    const auto& states = m_services.switches->states();
    const auto found = states.constFind(VeroVavoroKind::autohideDock);
    if (found == states.constEnd())
        return std::nullopt;
    return *found;
}

SystemDockMode SystemDockModeBinding::mode() const
{
    return SystemDockModeRules::derive(m_state && m_state->isSystemDockDisabled(), autohideState());
}

void SystemDockModeBinding::setMode(SystemDockMode mode)
{
    if (!m_state || mode == SystemDockMode::unknown || mode == this->mode())
        return;
    if (mode == SystemDockMode::show || mode == SystemDockMode::autoHide) {
        if (m_services.switches)
            m_services.switches->setDockAutoHide(mode == SystemDockMode::autoHide);
        return;
    }
    if (!m_state->isSystemDockDisabled()) {
        if (!m_services.disableSystemDock || !m_services.disableSystemDock()) {
            if (m_services.switches)
                m_services.switches->showDockFailure(QuaymarkL10n::string(
                    "settings.systemDock.hideFailed", "Couldn't hide the system Dock. Please try again."));
            return;
        }
        m_state->setSystemDockDisabled(true);
    }
    if (m_services.switches)
        m_services.switches->refreshDockAutoHide();
}

SettingsBinding<SystemDockMode> SystemDockModeBinding::binding() const
{
    return {[copy = *this] { return copy.mode(); }, [copy = *this](const SystemDockMode& mode) mutable { copy.setMode(mode); }};
}

} // namespace quaymark
