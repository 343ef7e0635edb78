#include "Views/Settings/SimulatedAutomationConsentAlert.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Simulated/Settings/SimulatedAutomationConsent.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace quaymark {

SimulatedAutomationConsentAlert::SimulatedAutomationConsentAlert(platform::SimulatedAutomationConsent& consent, QObject* parent)
    : QObject(parent), m_consent(consent)
{
    setObjectName(QStringLiteral("SimulatedAutomationConsentAlert"));
    connect(&m_consent, &platform::SimulatedAutomationConsent::promptsChanged, this, &SimulatedAutomationConsentAlert::follow,
            Qt::QueuedConnection);
    follow();
}

SimulatedAutomationConsentAlert::~SimulatedAutomationConsentAlert()
{
    for (const QPointer<QMessageBox>& alert : std::as_const(m_alerts))
        delete alert.data();
}

QMessageBox* SimulatedAutomationConsentAlert::alert(const QString& targetBundleIdentifier) const
{
    return m_alerts.value(targetBundleIdentifier).data();
}

bool SimulatedAutomationConsentAlert::press(const QString& targetBundleIdentifier, bool allow)
{
    QMessageBox* shown = alert(targetBundleIdentifier);
    if (!shown)
        return false;
    for (QAbstractButton* button : shown->buttons()) {
        if ((shown->buttonRole(button) == QMessageBox::AcceptRole) == allow) {
            button->click();
            return true;
        }
    }
    return false;
}

void SimulatedAutomationConsentAlert::follow()
{
    const QStringList pending = m_consent.pendingPrompts();
    // Answered elsewhere (a test, a time-out): its alert goes.
    for (auto it = m_alerts.begin(); it != m_alerts.end();) {
        if (!pending.contains(it.key()) || !it.value()) {
            if (it.value())
                it.value()->deleteLater();
            it = m_alerts.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& target : pending) {
        if (m_alerts.contains(target))
            continue;
        auto* alert = new QMessageBox();
        alert->setAttribute(Qt::WA_DeleteOnClose, true);
        alert->setObjectName(QStringLiteral("SimulatedAutomationConsentAlert:") + target);
        alert->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        const QString name = BrowserJavaScriptAccessStore::appName(target).value_or(target);
        alert->setText(QuaymarkL10n::format(QStringLiteral("simulatedSettings.automationConsent.title"),
                                            QStringLiteral("“Quaymark” wants access to control “%@”."), name));
        alert->setInformativeText(QuaymarkL10n::string(
            "simulatedSettings.automationConsent.message",
            "Allowing control will provide access to documents and data in the app, and to perform actions within that app."));
        alert->addButton(QuaymarkL10n::string("simulatedSettings.automationConsent.deny", "Don't Allow"), QMessageBox::RejectRole);
        QPushButton* allow = alert->addButton(QuaymarkL10n::string("simulatedSettings.automationConsent.allow", "Allow"),
                                              QMessageBox::AcceptRole);
        alert->setDefaultButton(allow);
        connect(alert, &QMessageBox::buttonClicked, this, [this, alert, target](QAbstractButton* button) {
            m_consent.answer(target, alert->buttonRole(button) == QMessageBox::AcceptRole);
        });
        m_alerts.insert(target, alert);
        alert->open();
    }
}

} // namespace quaymark
