#pragma once

#include "Models/QuickSwitches/VeroVavoroState.hpp"
#include "Services/SystemDock/SystemDockMode.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QPointer>

#include <functional>
#include <optional>

namespace quaymark {

class AppState;
class VeroVavoroService;

// What the system Dock row works through: the quick switches (the Dock's own auto-hide) and the
// program's hiding of the Dock; either may be missing.
struct SystemDockModeServices {
    QPointer<VeroVavoroService> switches;
    // True when the Dock is now hidden and guarded.
    std::function<bool()> disableSystemDock;
};

namespace SystemDockModeRules {

// The program's hiding wins; otherwise the auto-hide switch once it is read and available;
// otherwise unknown.
SystemDockMode derive(bool isSystemDockDisabled, const std::optional<VeroVavoroState>& autohide);
// The mode's title; unknown reads "Unavailable" for a switch that is not available.
QString title(SystemDockMode mode, const std::optional<VeroVavoroState>& autohide);
// The row takes no choice while the mode is unknown or the switch is busy.
bool isRowEnabled(SystemDockMode mode, const std::optional<VeroVavoroState>& autohide);

} // namespace SystemDockModeRules

// The row's current mode and its change: Show and Automatically Hide go to the auto-hide switch
// (which gives a hidden Dock back first); Always Hide hides the Dock, marks and stores it, then
// reads the switch again, or shows the failure and leaves everything as it was.
class SystemDockModeBinding {
public:
    SystemDockModeBinding(AppState& state, SystemDockModeServices services);

    std::optional<VeroVavoroState> autohideState() const;
    SystemDockMode mode() const;
    void setMode(SystemDockMode mode);
    SettingsBinding<SystemDockMode> binding() const;

private:
    QPointer<AppState> m_state;
    SystemDockModeServices m_services;
};

} // namespace quaymark
