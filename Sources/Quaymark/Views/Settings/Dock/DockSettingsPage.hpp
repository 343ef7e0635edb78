#pragma once

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Views/Settings/Dock/DefaultPlayerChooser.hpp"
#include "Views/Settings/Dock/DockPageEnvironment.hpp"
#include "Views/Settings/Dock/PlayerSettingsSection.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quaymark {

class DefaultPlayerChooser;
class PlayerSettingsSection;
class SettingsChromeRow;
class SettingsChromeSection;

// The Dock page: the built-in drawers' and widgets' switches, the application drawer's look and
// pinch gesture, and the player's section. Changing the drawer's look shows the drawer as a
// preview; switching the drawer off or leaving the page puts it away.
class DockSettingsPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString applicationsSectionID = QStringLiteral("settings.dock.applications");
    static inline const QString gestureRowID = QStringLiteral("settings.dock.gesture");

    DockSettingsPage(SettingsView& view, DockPageEnvironment environment, QWidget* parent = nullptr);
    ~DockSettingsPage() override;

    // The default player's caption: its name, "Not Selected" or the unavailable text.
    QString playerBindingStatusText() const;
    // Opens the chooser of the default player over the window.
    void chooseDefaultPlayerApp();
    void openTrackpadSettings();
    void showApplicationDrawerSettingsPreview();
    // A link of the gesture help text.
    void openGestureHelpLink(const QUrl& link);

    // The switch rows by their title's key order: apps, player, settings, finder, trash, drives.
    const QList<SettingsChromeRow*>& shortcutRows() const { return m_shortcutRows; }
    SettingsChromeSection* applicationsSection() const { return m_applications; }
    PlayerSettingsSection* playerSection() const { return m_player; }
    QLabel* gestureHelpLabel() const { return m_gestureHelp; }
    DefaultPlayerChooser* chooser() const { return m_chooser; }

private:
    SettingsChromeRow* drawerToggleRow(DrawerShortcutKind kind, const QString& title, const QString& description,
                                       bool showsDivider);
    SettingsChromeRow* shortcutToggleRow(const std::optional<QIcon>& icon, const QString& title,
                                         const QString& description, SettingsBinding<bool> isOn, bool showsDivider);
    SettingsChromeSection* makeApplicationsSection();
    void refresh();
    void settingsStoreChanged();
    void endPreview();
    std::optional<PlayerBlockedApplication> blockedApplication(const QString& bundleID) const;

    SettingsView& m_view;
    DockPageEnvironment m_env;
    QVBoxLayout* m_layout = nullptr;
    QList<SettingsChromeRow*> m_shortcutRows;
    SettingsChromeSection* m_applications = nullptr;
    PlayerSettingsSection* m_player = nullptr;
    QLabel* m_gestureHelp = nullptr;
    QPointer<DefaultPlayerChooser> m_chooser;
    // Set while a preview this page opened may show.
    bool m_previewShown = false;
    // The look last seen, so that only a change opens the preview.
    struct Look {
        double iconSize = 0;
        bool showsTitle = false;
        QString density;
        bool drawerEnabled = false;
        bool operator==(const Look&) const = default;
    };
    Look m_look;
    Look currentLook() const;
};

} // namespace quaymark
