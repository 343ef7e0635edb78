#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Settings/SettingsChromePageHeader.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Widgets/WrappedLabel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quaymark {

SettingsChromePageHeader::SettingsChromePageHeader(SettingsCategory category, std::optional<bool> featureEnabled,
                                                   QWidget* parent)
    : QWidget(parent), m_title(new QLabel(settingsCategoryTitle(category), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    m_title->setFont(QuaymarkFont::system(25, QFont::DemiBold));
    column->addWidget(m_title);
    if (const auto subtitle = settingsCategorySubtitle(category)) {
        m_subtitle = new WrappedLabel(*subtitle, this);
        m_subtitle->setFont(QuaymarkFont::system(14));
        QuaymarkThemeBinding::setColor(m_subtitle, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
        column->addWidget(m_subtitle);
    }
    // The texts keep to the top; the room left below them stays empty. (An alignment on the
    // layout itself would keep it to its hint's height and cut the wrapped subtitle.)
    column->addStretch(1);
    layout->addLayout(column, 1);
    layout->addSpacing(20);

    const auto toggleTitle = settingsCategoryFeatureToggleTitle(category);
    if (featureEnabled && toggleTitle) {
        m_toggle = new SettingsFeatureToggle(*toggleTitle, this);
        m_toggle->setOn(*featureEnabled);
        m_toggle->setContentsMargins(0, 7, 0, 0);
        layout->addWidget(m_toggle, 0, Qt::AlignTop);
        connect(m_toggle, &SettingsFeatureToggle::toggled, this, &SettingsChromePageHeader::featureEnabledEdited);
    }
}

void SettingsChromePageHeader::setFeatureEnabled(bool enabled)
{
    if (m_toggle)
        m_toggle->setOn(enabled);
}

} // namespace quaymark
