#pragma once

#include "Support/Settings/SettingsCategory.hpp"

#include <QWidget>

#include <optional>

class QLabel;

namespace quaymark {

class SettingsFeatureToggle;

// The large heading at the top of a settings page: the page title, its description when it has
// one, and the page's feature switch when both a value is given and the page has such a switch.
class SettingsChromePageHeader final : public QWidget {
    Q_OBJECT
public:
    SettingsChromePageHeader(SettingsCategory category, std::optional<bool> featureEnabled, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // Null when the header shows no feature switch.
    SettingsFeatureToggle* featureToggle() const { return m_toggle; }
    void setFeatureEnabled(bool enabled);

Q_SIGNALS:
    void featureEnabledEdited(bool enabled);

private:
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    SettingsFeatureToggle* m_toggle = nullptr;
};

} // namespace quaymark
