#pragma once

#include "Models/Panel/PanelAnimationStyle.hpp"
#include "Models/Style/QuaymarkTheme.hpp"

#include <QObject>

#include <functional>

namespace quaymark {

class PanelController;
class QuaymarkAppearance;
class SettingsView;

// What the settings window does when the theme or a panel animation setting changes (never for
// the values it starts with): a theme is applied to the whole program and the panel previews
// beside the window again; a changed side style plays once, and turning motion or a style off
// ends any running presentation; at a centred position the centred switch and style are kept in
// step (off means disabled, any other style enables it). Lives as a child of the settings view.
class AppearanceSettingsReactions final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The panel that plays and stops the animations; none: only the theme applies.
        std::function<PanelController*()> panel;
        QuaymarkAppearance* appearance = nullptr; // the shared one when null
    };

    AppearanceSettingsReactions(SettingsView& view, Environment environment);

    // Attaches one to the view with the program's shared panel and appearance.
    static AppearanceSettingsReactions* attach(SettingsView& view);

private:
    struct Values {
        QuaymarkTheme theme = QuaymarkTheme::system;
        bool panelAnimationEnabled = true;
        PanelAnimationStyle panelAnimationStyle = PanelAnimationStyle::hinge;
        bool centeredPanelAnimationEnabled = true;
        CenteredPanelAnimationStyle centeredPanelAnimationStyle = CenteredPanelAnimationStyle::curtain;
    };
    Values read() const;
    void settingsChanged();
    void applyTheme(QuaymarkTheme theme);
    void stopPresentation();

    SettingsView& m_view;
    Environment m_environment;
    Values m_last;
};

} // namespace quaymark
