#include "Platform/System/AutomationConsent.hpp"
#include "Services/Permissions/Automation/SettingsAutomationPermissionRequester.hpp"

#include <gtest/gtest.h>

// The prompting Automation request: the desktop's answer codes as statuses, and what it asks.

using namespace quaymark;

namespace {

class AnsweringConsent final : public platform::AutomationConsent {
public:
    int answer = noError;
    QStringList asked;
    int requestAutomation(const QString& targetBundleIdentifier) override
    {
        asked.append(targetBundleIdentifier);
        return answer;
    }
};

} // namespace

TEST(SettingsAutomationPermissionRequester, EachAnswerCodeHasItsStatus)
{
    const struct {
        int code;
        AutomationPermissionSystemStatus status;
    } cases[] = {
        {0, AutomationPermissionSystemStatus::allowed},
        {-1743, AutomationPermissionSystemStatus::denied},
        {-1744, AutomationPermissionSystemStatus::needsConsent},
        {-600, AutomationPermissionSystemStatus::unavailable},
        {-1, AutomationPermissionSystemStatus::unavailable},
        {1, AutomationPermissionSystemStatus::unavailable},
    };
    auto consent = std::make_shared<AnsweringConsent>();
    const SettingsAutomationPermissionRequester requester(consent);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SettingsAutomationPermissionRequester::statusForResult(c.code), c.status);
        consent->answer = c.code;
        EXPECT_EQ(requester.request(QStringLiteral("com.apple.Safari")), c.status);
    }
    EXPECT_EQ(consent->asked.size(), qsizetype(std::size(cases)));
    EXPECT_EQ(consent->asked.first(), QStringLiteral("com.apple.Safari")) << "the identifier as given";
}

TEST(SettingsAutomationPermissionRequester, WithoutADesktopOrATargetNothingIsAsked)
{
    auto consent = std::make_shared<AnsweringConsent>();
    EXPECT_EQ(SettingsAutomationPermissionRequester(consent).request(QString()), AutomationPermissionSystemStatus::unavailable);
    EXPECT_TRUE(consent->asked.isEmpty());
    EXPECT_EQ(SettingsAutomationPermissionRequester(nullptr).request(QStringLiteral("com.apple.finder")),
              AutomationPermissionSystemStatus::unavailable);
}
