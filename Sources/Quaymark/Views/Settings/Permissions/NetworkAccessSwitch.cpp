#include "Views/Settings/Permissions/NetworkAccessSwitch.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QPointer>

namespace quaymark {

SettingsBinding<bool> NetworkAccessSwitch::binding(SettingsView& view)
{
    const QPointer<SettingsView> guarded(&view);
    return {[guarded] { return guarded ? guarded->settings().networkAccessEnabled.value() : true; },
            [guarded](const bool& on) {
                if (!guarded)
                    return;
                if (on)
                    guarded->settings().networkAccessEnabled.setValue(true);
                else
                    confirmTurningOff(*guarded);
            }};
}

void NetworkAccessSwitch::confirmTurningOff(SettingsView& view)
{
    const QPointer<SettingsView> guarded(&view);
    view.updateLocal([](SettingsViewLocalState& local) { local.showsNetworkDisableConfirmation = true; });
    std::vector<SettingsAlertButton> buttons;
    buttons.push_back({QuaymarkL10n::string(QStringLiteral("settings.network.keepOn"), QStringLiteral("Keep On")),
                       SettingsAlertButton::Role::cancel, {}});
    buttons.push_back({QuaymarkL10n::string(QStringLiteral("settings.network.turnOff"), QStringLiteral("Turn Off Anyway")),
                       SettingsAlertButton::Role::destructive, [guarded] {
                           if (guarded)
                               guarded->settings().networkAccessEnabled.setValue(false);
                       }});
    view.presentAlert(
        QuaymarkL10n::string(QStringLiteral("settings.network.disable.title"), QStringLiteral("Turn Off Network Access?")),
        QuaymarkL10n::string(QStringLiteral("settings.network.disable.message"),
                             QStringLiteral("Some browser tab icons and player artwork may not appear without network access. Other local features will keep working.")),
        std::move(buttons), [guarded] {
            if (guarded)
                guarded->updateLocal([](SettingsViewLocalState& local) { local.showsNetworkDisableConfirmation = false; });
        });
}

} // namespace quaymark
