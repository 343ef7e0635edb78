#pragma once

#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace quaymark {

namespace platform {
class SimulatedAutomationConsent;
}

// The simulated desktop's consent prompt: one alert per waiting request ("Don't Allow" /
// "Allow"), answered into the desktop's grants. Follows the prompts on the main thread.
class SimulatedAutomationConsentAlert final : public QObject {
    Q_OBJECT
public:
    SimulatedAutomationConsentAlert(platform::SimulatedAutomationConsent& consent, QObject* parent = nullptr);
    ~SimulatedAutomationConsentAlert() override;

    // The alert shown now for a target; null when none is.
    QMessageBox* alert(const QString& targetBundleIdentifier) const;
    // Presses the alert's button as the user would.
    bool press(const QString& targetBundleIdentifier, bool allow);

private:
    void follow();

    platform::SimulatedAutomationConsent& m_consent;
    QHash<QString, QPointer<QMessageBox>> m_alerts;
};

} // namespace quaymark
