#pragma once

#include "Simulated/SimulatedDesktopState.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quaymark {

namespace platform {
class SimulatedSettingsPanes;
}

class SettingsDesignToggle;

// The simulated desktop's System Settings, as far as the program opens it: one window with the
// pane's title; a privacy pane lists the program (or, for Automation, each target application)
// with the switch that grants or revokes the simulated permission.
class SimulatedSettingsPaneWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SimulatedSettingsPaneWindow(platform::SimulatedSettingsPanes& panes, QWidget* parent = nullptr);

    void showPane(const platform::SimulatedSettingsPane& pane);
    void showHome();

    const QString& paneID() const { return m_paneID; }
    QString paneTitle() const;
    // The pane's switches, one per listed application (none for other panes).
    QList<SettingsDesignToggle*> permissionSwitches() const;

private:
    void rebuild(const QString& title, const platform::SimulatedSettingsPane* pane);
    void present();

    platform::SimulatedSettingsPanes& m_panes;
    QString m_paneID;
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace quaymark
