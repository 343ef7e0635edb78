#include "App/DesktopAppearanceFollower.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

namespace quaymark {

DesktopAppearanceFollower::DesktopAppearanceFollower(std::shared_ptr<platform::DesktopAppearance> source,
                                                     QuaymarkAppearance& appearance, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_appearance(appearance)
{
    if (!m_source)
        return;
    connect(m_source.get(), &platform::DesktopAppearance::changed, this, &DesktopAppearanceFollower::apply);
    apply();
}

void DesktopAppearanceFollower::apply()
{
    const platform::AppearancePreferences preferences = m_source->preferences();
    QuaymarkMotion::setReduceMotion(preferences.reducesMotion.value_or(false));
    // Each setter announces a change: only what differs is set.
    if (preferences.colorScheme != platform::ColorScheme::Unknown) {
        const bool dark = preferences.colorScheme == platform::ColorScheme::Dark;
        if (dark != m_appearance.systemIsDark())
            m_appearance.setSystemDark(dark);
    }
    const QuaymarkColorEnvironment current = m_appearance.environment();
    const bool increased = preferences.increasesContrast.value_or(false);
    if (increased != current.increasedContrast)
        m_appearance.setIncreasedContrast(increased);
    const QColor accent = preferences.accentColor.value_or(QColor());
    if (accent != current.accent)
        m_appearance.setAccent(accent);
}

} // namespace quaymark
