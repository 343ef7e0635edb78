#include "Views/Settings/SimulatedSettingsPaneWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quaymark {

using platform::SimulatedSettingsPane;

SimulatedSettingsPaneWindow::SimulatedSettingsPaneWindow(platform::SimulatedSettingsPanes& panes, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_panes(panes)
{
    setObjectName(QStringLiteral("SimulatedSettingsPaneWindow"));
    setWindowTitle(QuaymarkL10n::string("simulatedSettings.title", "System Settings"));
    resize(520, 360);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 20, 24, 20);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("SimulatedSettingsPaneTitle"));
    QFont font = m_title->font();
    font.setPointSizeF(18);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_layout->addWidget(m_title);
}

QString SimulatedSettingsPaneWindow::paneTitle() const
{
    return m_title->text();
}

QList<SettingsDesignToggle*> SimulatedSettingsPaneWindow::permissionSwitches() const
{
    return m_body ? m_body->findChildren<SettingsDesignToggle*>() : QList<SettingsDesignToggle*>();
}

void SimulatedSettingsPaneWindow::showPane(const SimulatedSettingsPane& pane)
{
    m_paneID = pane.id;
    rebuild(pane.title.isEmpty() ? pane.id : pane.title, &pane);
    present();
}

void SimulatedSettingsPaneWindow::showHome()
{
    m_paneID = platform::SimulatedSettingsPanes::homeID;
    rebuild(QuaymarkL10n::string("simulatedSettings.title", "System Settings"), nullptr);
    present();
}

void SimulatedSettingsPaneWindow::rebuild(const QString& title, const SimulatedSettingsPane* pane)
{
    m_title->setText(title);
    delete m_body;
    m_body = new QWidget(this);
    auto* rows = new QVBoxLayout(m_body);
    rows->setContentsMargins(0, 12, 0, 0);
    m_layout->addWidget(m_body, 1);

    if (!pane) {
        rows->addWidget(new QLabel(QuaymarkL10n::string("simulatedSettings.home", "Choose a pane in the sidebar of System Settings."), m_body));
        rows->addStretch(1);
        return;
    }
    const SimulatedSettingsPane::Permission permission = pane->permission;
    if (permission == SimulatedSettingsPane::Permission::none) {
        rows->addStretch(1);
        return;
    }
    // One row per application the pane lists: the program itself, or each Automation target.
    QStringList targets;
    if (permission == SimulatedSettingsPane::Permission::automation)
        targets = m_panes.automationTargets();
    else
        targets << QString();
    for (const QString& target : std::as_const(targets)) {
        auto* row = new QWidget(m_body);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        const QString name = target.isEmpty() ? QuaymarkL10n::string("simulatedSettings.allowApp", "Quaymark") : target;
        line->addWidget(new QLabel(name, row), 1);
        auto* toggle = new SettingsDesignToggle(name, row);
        toggle->setObjectName(target.isEmpty() ? QStringLiteral("SimulatedPermissionSwitch") : QStringLiteral("SimulatedPermissionSwitch:") + target);
        toggle->setOn(m_panes.isGranted(permission, target));
        connect(toggle, &SettingsDesignToggle::toggled, this, [this, toggle, permission, target](bool on) {
            m_panes.setGranted(permission, on, target);
            toggle->setOn(m_panes.isGranted(permission, target));
        });
        line->addWidget(toggle);
        rows->addWidget(row);
    }
    rows->addStretch(1);
}

void SimulatedSettingsPaneWindow::present()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

} // namespace quaymark
