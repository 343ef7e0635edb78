#pragma once

#include "Settings/PanelDisplayPosition.hpp"
#include "Views/Settings/General/SystemDockModeBinding.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quaymark {

class MainPanelShortcutRecorder;
class QuaymarkConfigurationStore;
class SettingsChromeRow;
class SettingsDesignMenuPicker;
class SettingsDesignToggle;
class SettingsView;

namespace platform {
class HotKeys;
}

// What the General page works through besides the settings view.
struct GeneralPageServices {
    SystemDockModeServices dock;
    // Where the recorded shortcuts are stored, and the registrar that takes them.
    QuaymarkConfigurationStore* configuration = nullptr;
    platform::HotKeys* hotKeys = nullptr;
    // Whether the touchpad tells where a tap lands (its top centre); false: that row is not offered.
    bool touchpadTapPositions = true;
};

// The General page: launch at login, the system Dock mode, and how the main panel is revealed
// (its position, the global shortcut, the trackpad's top centre, the screen's top centre). It
// keeps no copies: every row reads its value when built and again whenever the view, the quick
// switches or the Dock flag change.
class GeneralPage final : public QWidget {
    Q_OBJECT
public:
    GeneralPage(SettingsView& view, GeneralPageServices services, QWidget* parent = nullptr);

    static QString panelDisplayPositionTitle(PanelDisplayPosition position);
    static std::optional<QString> panelDisplayPositionSubtitle(PanelDisplayPosition position);
    static QList<PanelDisplayPosition> panelDisplayPositions();

    SettingsDesignToggle* launchAtLoginToggle() const { return m_launchAtLoginToggle; }
    // The failure text, shown in place of the approval hint.
    QLabel* launchAtLoginMessage() const { return m_launchAtLoginMessage; }
    QWidget* launchAtLoginApproval() const { return m_launchAtLoginApproval; }
    SettingsChromeRow* systemDockRow() const { return m_dockRow; }
    SettingsDesignMenuPicker* systemDockPicker() const { return m_dockPicker; }
    QLabel* systemDockDescription() const { return m_dockDescription; }
    SettingsDesignMenuPicker* positionPicker() const { return m_positionPicker; }
    MainPanelShortcutRecorder* shortcutRecorder() const { return m_recorder; }
    SettingsDesignToggle* trackpadToggle() const { return m_trackpadToggle; }
    SettingsDesignToggle* notchToggle() const { return m_notchToggle; }

private:
    QWidget* launchAtLoginSection();
    QWidget* systemDockSection();
    QWidget* revealSection();
    void refreshLaunchAtLogin();
    void refreshSystemDock();

    SettingsView& m_view;
    GeneralPageServices m_services;
    SystemDockModeBinding m_dock;
    SettingsDesignToggle* m_launchAtLoginToggle = nullptr;
    QLabel* m_launchAtLoginMessage = nullptr;
    QWidget* m_launchAtLoginApproval = nullptr;
    QPushButton* m_openLoginItems = nullptr;
    SettingsChromeRow* m_dockRow = nullptr;
    SettingsDesignMenuPicker* m_dockPicker = nullptr;
    QLabel* m_dockDescription = nullptr;
    QWidget* m_dockSection = nullptr;
    SettingsDesignMenuPicker* m_positionPicker = nullptr;
    MainPanelShortcutRecorder* m_recorder = nullptr;
    SettingsDesignToggle* m_trackpadToggle = nullptr;
    SettingsDesignToggle* m_notchToggle = nullptr;
};

} // namespace quaymark
