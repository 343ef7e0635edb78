// The simulated desktop's consent prompt: decided grants answer at once, an undecided one waits
// for the prompt's answer and stores it, a target that does not run answers that.
#include "Simulated/Settings/SimulatedAutomationConsent.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <future>

using namespace quaymark;
using namespace quaymark::platform;

namespace simulated_automation_consent_test {

std::shared_ptr<SimulatedDesktop> demoDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    EXPECT_TRUE(desktop.has_value());
    return desktop ? *desktop : nullptr;
}

const QString safari = QStringLiteral("com.apple.Safari");
const QString chrome = QStringLiteral("com.google.Chrome");

bool waitForPrompt(const SimulatedAutomationConsent& consent, const QString& target)
{
    for (int i = 0; i < 5000 && !consent.pendingPrompts().contains(target); ++i)
        QThread::msleep(2);
    return consent.pendingPrompts().contains(target);
}

TEST(SimulatedAutomationConsent, DecidedGrantsAnswerWithoutAPrompt)
{
    auto desktop = demoDesktop();
    ASSERT_NE(desktop, nullptr);
    SimulatedAutomationConsent& consent = desktop->automationConsent();
    const struct {
        const char* name;
        std::optional<PermissionStatus> grant; // none: as the demo has it
        QString target;
        int expected;
    } cases[] = {
        {"allowed", PermissionStatus::Allowed, chrome, AutomationConsent::noError},
        {"denied", PermissionStatus::Denied, chrome, AutomationConsent::notPermitted},
        {"not running", std::nullopt, QStringLiteral("org.example.NotInstalled"), AutomationConsent::applicationNotRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.grant)
            desktop->setAutomationPermission(c.target, *c.grant);
        EXPECT_EQ(consent.requestAutomation(c.target), c.expected);
        EXPECT_TRUE(consent.pendingPrompts().isEmpty());
    }
}

TEST(SimulatedAutomationConsent, AnUndecidedTargetWaitsForThePromptAndKeepsItsAnswer)
{
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "Allow" : "Don't Allow");
        auto desktop = demoDesktop();
        ASSERT_NE(desktop, nullptr);
        SimulatedAutomationConsent& consent = desktop->automationConsent();
        ASSERT_EQ(desktop->permissions().automationStatus(safari), PermissionStatus::NotDetermined);
        auto answer = std::async(std::launch::async, [&] { return consent.requestAutomation(safari); });
        ASSERT_TRUE(waitForPrompt(consent, safari));
        EXPECT_FALSE(consent.answer(chrome, true)) << "no prompt waits for another target";
        ASSERT_TRUE(consent.answer(safari, allow));
        EXPECT_EQ(answer.get(), allow ? AutomationConsent::noError : AutomationConsent::notPermitted);
        EXPECT_EQ(desktop->permissions().automationStatus(safari), allow ? PermissionStatus::Allowed : PermissionStatus::Denied);
        EXPECT_TRUE(consent.pendingPrompts().isEmpty());
        // Decided now: the next request answers without a prompt.
        EXPECT_EQ(consent.requestAutomation(safari), allow ? AutomationConsent::noError : AutomationConsent::notPermitted);
    }
}

TEST(SimulatedAutomationConsent, AnUnansweredPromptGivesUp)
{
    auto desktop = demoDesktop();
    ASSERT_NE(desktop, nullptr);
    SimulatedAutomationConsent& consent = desktop->automationConsent();
    consent.setPromptTimeout(std::chrono::milliseconds(1));
    EXPECT_EQ(consent.requestAutomation(safari), AutomationConsent::wouldRequireConsent);
    EXPECT_TRUE(consent.pendingPrompts().isEmpty());
    EXPECT_EQ(desktop->permissions().automationStatus(safari), PermissionStatus::NotDetermined);
}

} // namespace simulated_automation_consent_test
