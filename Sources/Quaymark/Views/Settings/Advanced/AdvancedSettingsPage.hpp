#pragma once

#include "Views/Settings/Advanced/AdvancedSettingsBindings.hpp"

#include <QWidget>

namespace quaymark {

class AutoQuitSettingsSection;
class SettingsChromeSection;

// The Advanced page: enhanced previews, auto-quit, window management, the menu bar, the
// configuration backup and the diagnostic export, top to bottom. It keeps no state: it reads the
// view when built and on every changed(), and writes at once.
class AdvancedSettingsPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString autoQuitAnchor = QStringLiteral("autoQuit.section");
    // How far above the auto-quit section its anchor lies.
    static constexpr int autoQuitAnchorLead = 26;
    // The column of the narrowest settings window, less its scroll bar.
    static constexpr int minimumPageWidth = 590;

    AdvancedSettingsPage(SettingsView& view, AdvancedPageServices services, QWidget* parent = nullptr);

    SettingsChromeSection* previewSection() const { return m_previews; }
    SettingsChromeSection* windowManagementSection() const { return m_windowManagement; }
    AutoQuitSettingsSection* autoQuitSection() const { return m_autoQuit; }

private:
    QWidget* makeAutoQuitSection();
    QWidget* makeWindowManagementSection();
    void refresh();

    SettingsView& m_view;
    AdvancedPageServices m_services;
    SettingsChromeSection* m_previews = nullptr;
    SettingsChromeSection* m_windowManagement = nullptr;
    AutoQuitSettingsSection* m_autoQuit = nullptr;
};

} // namespace quaymark
