#include "Views/Settings/Appearance/AppearanceSettingsReactions.hpp"

#include "Services/Panel/PanelController.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QPointer>
#include <QTimer>

namespace quaymark {

AppearanceSettingsReactions::AppearanceSettingsReactions(SettingsView& view, Environment environment)
    : QObject(&view), m_view(view), m_environment(std::move(environment)), m_last(read())
{
    setObjectName(QStringLiteral("appearanceSettingsReactions"));
    // All five settings live in the one configuration store.
    view.settings().theme.observe(this, [this] { settingsChanged(); });
}

AppearanceSettingsReactions* AppearanceSettingsReactions::attach(SettingsView& view)
{
    Environment environment;
    environment.panel = [] { return PanelController::shared(); };
    return new AppearanceSettingsReactions(view, std::move(environment));
}

AppearanceSettingsReactions::Values AppearanceSettingsReactions::read() const
{
    const SettingsViewSettings& settings = m_view.settings();
    return {settings.theme.value(), settings.panelAnimationEnabled.value(), settings.panelAnimationStyle.value(),
            settings.centeredPanelAnimationEnabled.value(), settings.centeredPanelAnimationStyle.value()};
}

void AppearanceSettingsReactions::settingsChanged()
{
    // What changed since the last look; a reaction that writes a setting comes back here with
    // only its own change left.
    const Values now = read();
    const Values before = m_last;
    m_last = now;
    PanelController* panel = m_environment.panel ? m_environment.panel() : nullptr;
    const bool centered = isCentered(m_view.state().settings().displayPosition);

    if (now.theme != before.theme)
        applyTheme(now.theme);
    if (now.panelAnimationEnabled != before.panelAnimationEnabled)
        stopPresentation();
    if (now.panelAnimationStyle != before.panelAnimationStyle) {
        if (now.panelAnimationStyle == PanelAnimationStyle::off)
            stopPresentation();
        else if (panel)
            panel->replayPanelAnimation(now.panelAnimationStyle);
    }
    const SettingsViewSettings& settings = m_view.settings();
    if (centered && now.centeredPanelAnimationEnabled != before.centeredPanelAnimationEnabled) {
        if (!now.centeredPanelAnimationEnabled)
            settings.centeredPanelAnimationStyle.setValue(CenteredPanelAnimationStyle::off);
        else if (now.centeredPanelAnimationStyle == CenteredPanelAnimationStyle::off)
            settings.centeredPanelAnimationStyle.setValue(CenteredPanelAnimationStyle::butterfly);
    }
    if (centered && now.centeredPanelAnimationStyle != before.centeredPanelAnimationStyle
        && now.centeredPanelAnimationStyle == read().centeredPanelAnimationStyle) {
        const bool on = now.centeredPanelAnimationStyle != CenteredPanelAnimationStyle::off;
        settings.centeredPanelAnimationEnabled.setValue(on);
        if (!on)
            stopPresentation();
        else if (panel)
            panel->replayCenteredPanelAnimation(now.centeredPanelAnimationStyle);
    }
}

void AppearanceSettingsReactions::applyTheme(QuaymarkTheme theme)
{
    QuaymarkAppearance& appearance = m_environment.appearance ? *m_environment.appearance : QuaymarkAppearance::shared();
    appearance.applyTheme(theme);
    // The panel previews beside the window again, on the next turn, in the new look.
    QTimer::singleShot(0, this, [this] {
        PanelController* panel = m_environment.panel ? m_environment.panel() : nullptr;
        // A hidden window previews nothing: its preview reason would hold the panel with no
        // window left to take it back.
        if (!panel || !m_view.isVisible())
            return;
        SettingsWindowService* service = SettingsWindowService::shared();
        const auto screen = service && service->window() ? service->lastScreen() : std::nullopt;
        panel->setPreviewWindowActive(true, PanelController::settingsPreviewWindowID, screen);
    });
}

void AppearanceSettingsReactions::stopPresentation()
{
    PanelController* panel = m_environment.panel ? m_environment.panel() : nullptr;
    if (!panel)
        return;
    panel->finishPresentationImmediately();
    if (panel->displayReasons().isEmpty() && panel->panel())
        panel->panel()->orderOut();
}

} // namespace quaymark
