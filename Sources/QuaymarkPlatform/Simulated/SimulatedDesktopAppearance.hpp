#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

namespace quaymark::platform {

// A desktop appearance set by hand; every change of the preferences is announced.
class SimulatedDesktopAppearance final : public DesktopAppearance {
    Q_OBJECT
public:
    explicit SimulatedDesktopAppearance(AppearancePreferences preferences = {}, QObject* parent = nullptr)
        : DesktopAppearance(parent), m_preferences(preferences)
    {
    }

    AppearancePreferences preferences() const override { return m_preferences; }
    void setPreferences(const AppearancePreferences& preferences);
    void setColorScheme(ColorScheme scheme);
    void setReducesMotion(std::optional<bool> reduces);

private:
    AppearancePreferences m_preferences;
};

} // namespace quaymark::platform
