#pragma once

#include "Platform/System/AutomationConsent.hpp"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quaymark::platform {

class SimulatedDesktop;

// The simulated desktop's consent prompt: a decided target answers at once from the desktop's
// Automation grants; an undecided one raises a prompt that waits for answer() (the alert the
// program shows for it, or a test) and stores the answer in the grants. A target that does not
// run answers applicationNotRunning; a prompt left unanswered for `promptTimeout` answers
// wouldRequireConsent.
class SimulatedAutomationConsent final : public AutomationConsent {
    Q_OBJECT
public:
    static constexpr qsizetype maximumPrompts = 16;

    explicit SimulatedAutomationConsent(SimulatedDesktop& desktop);
    ~SimulatedAutomationConsent() override;

    int requestAutomation(const QString& targetBundleIdentifier) override;

    // The targets whose prompt waits for an answer, oldest first.
    QStringList pendingPrompts() const;
    // Answers the prompt of a target ("Allow" / "Don't Allow"); false when none waits.
    bool answer(const QString& targetBundleIdentifier, bool allow);
    void setPromptTimeout(std::chrono::milliseconds timeout);

Q_SIGNALS:
    // A prompt was raised or answered; from the requesting thread.
    void promptsChanged();

private:
    SimulatedDesktop& m_desktop;
    mutable std::mutex m_lock;
    std::condition_variable m_answered;
    QStringList m_pending;
    QHash<QString, bool> m_answers;
    std::chrono::milliseconds m_promptTimeout{120000};
    bool m_closing = false;
};

} // namespace quaymark::platform
