#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/SystemPermissionStatusReader.hpp"

#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <atomic>

using namespace quaymark;

namespace {

// Answers the browser probe with a fixed result and counts its runs.
class ScriptedProbe final : public platform::ScriptRunner {
public:
    explicit ScriptedProbe(platform::ScriptResult answer) : m_answer(std::move(answer)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest) override
    {
        ++runs;
        co_return m_answer;
    }
    std::atomic<int> runs = 0;

private:
    platform::ScriptResult m_answer;
};

struct StatusReaderFixture : ::testing::Test {
    std::shared_ptr<platform::SimulatedDesktop> desktop =
        std::make_shared<platform::SimulatedDesktop>(desktopbuilder::trustedState());
    BrowserJavaScriptAccessStore javaScriptAccess;
    const QString chrome = "com.google.Chrome";
    const QuaymarkPermission chromeScripts = QuaymarkPermission::browserJavaScript(chrome, "Google Chrome");

    SystemPermissionStatusReader reader(std::shared_ptr<platform::ScriptRunner> runner,
                                        std::function<TCCPermissionStatus()> background = {})
    {
        const platform::Platform served = desktop->platform();
        return SystemPermissionStatusReader({served.permissions, served.accessibility, std::move(runner),
                                             std::move(background), &javaScriptAccess});
    }
};

TEST_F(StatusReaderFixture, BrowserJavaScriptIsAllowedOnlyWhenTheProbeSaysSo)
{
    using platform::PermissionStatus;
    struct Case {
        const char* what;
        PermissionStatus automation;
        platform::ScriptResult probe;
        TCCPermissionStatus status;
        int runs;
        std::optional<bool> recordedDisabled; // none: the store keeps what it had
    };
    const platform::ScriptError timedOut{platform::ScriptErrorKind::TimedOut, 0, {}};
    const platform::ScriptError failed{platform::ScriptErrorKind::ExitStatus, 1, "execution error"};
    const Case cases[] = {
        {"undecided automation: no probe", PermissionStatus::NotDetermined, QString("1\n"), TCCPermissionStatus::denied, 0,
         std::nullopt},
        {"denied automation: no probe", PermissionStatus::Denied, QString("1\n"), TCCPermissionStatus::denied, 0, std::nullopt},
        {"enabled", PermissionStatus::Allowed, QString("1\n"), TCCPermissionStatus::allowed, 1, false},
        {"declined", PermissionStatus::Allowed, QString("0\n"), TCCPermissionStatus::denied, 1, true},
        {"timed out", PermissionStatus::Allowed, std::unexpected(timedOut), TCCPermissionStatus::unknown, 1, std::nullopt},
        {"failed run", PermissionStatus::Allowed, std::unexpected(failed), TCCPermissionStatus::unknown, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // A verdict from before: a failed probe must neither clear nor confirm it.
        javaScriptAccess.record("Google Chrome", true);
        desktop->setAutomationPermission(chrome, c.automation);
        auto probe = std::make_shared<ScriptedProbe>(c.probe);
        EXPECT_EQ(reader(probe).status(chromeScripts), c.status) << c.what;
        EXPECT_EQ(probe->runs.load(), c.runs) << c.what;
        EXPECT_EQ(javaScriptAccess.isDisabled(chrome), c.recordedDisabled.value_or(true)) << c.what;
    }
}

TEST_F(StatusReaderFixture, EachPermissionReadsItsOwnSource)
{
    using platform::PermissionStatus;
    using platform::PrivacyPermission;
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Allowed);
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Allowed);
    desktop->setAutomationPermission(chrome, PermissionStatus::NotDetermined);
    desktop->setAutomationPermission("com.apple.finder", PermissionStatus::Allowed);
    const auto r = reader(nullptr, [] { return TCCPermissionStatus::allowed; });
    EXPECT_EQ(r.status(QuaymarkPermission::accessibility()), TCCPermissionStatus::denied);
    EXPECT_EQ(r.status(QuaymarkPermission::screenRecording()), TCCPermissionStatus::allowed);
    EXPECT_EQ(r.status(QuaymarkPermission::fullDiskAccess()), TCCPermissionStatus::unknown) << "judged from snapshots";
    EXPECT_EQ(r.status(QuaymarkPermission::automation(chrome, "Google Chrome")), TCCPermissionStatus::notDetermined);
    EXPECT_EQ(r.status(QuaymarkPermission::automation("com.apple.finder", "Finder")), TCCPermissionStatus::allowed);
    EXPECT_EQ(r.status(QuaymarkPermission::appBackgroundActivity()), TCCPermissionStatus::allowed);
    EXPECT_EQ(reader(nullptr).status(QuaymarkPermission::appBackgroundActivity()), TCCPermissionStatus::denied)
        << "no helper to ask";

    // Nothing to ask at all: unknown, never a grant.
    const SystemPermissionStatusReader empty({});
    for (const QuaymarkPermission& p : {QuaymarkPermission::accessibility(), QuaymarkPermission::screenRecording(),
                                        QuaymarkPermission::automation(chrome, "Google Chrome")})
        EXPECT_EQ(empty.status(p), TCCPermissionStatus::unknown) << p.id().toStdString();
}

} // namespace
