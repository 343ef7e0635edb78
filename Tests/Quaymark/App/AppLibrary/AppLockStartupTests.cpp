#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Runtime/AppLockService.hpp"

#include "Support/ScriptedLocalAuthentication.hpp"

#include <QCoreApplication>

// The app lock as the started program has it on the demo desktop: a locked application that is
// launched is stopped at once, and opened again, once, after the owner authenticated.

using namespace quaymark;

namespace {

const QString lockedCalculatorID = QStringLiteral("com.apple.calculator");

class AppLockStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        platform.localAuthentication = authentication;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->appLock(), nullptr);
    }

    bool calculatorRuns() const
    {
        for (const platform::RunningApplication& app : platform.workspace->runningApplications())
            if (app.bundleIdentifier == lockedCalculatorID)
                return true;
        return false;
    }

    std::shared_ptr<quaymark::testing::ScriptedLocalAuthentication> authentication =
        std::make_shared<quaymark::testing::ScriptedLocalAuthentication>();
};

TEST_F(AppLockStartup, ALockedAppIsStoppedAtLaunchAndReopenedAfterTheOwnerAuthenticated)
{
    AppLockService* lock = delegate->appLock();
    EXPECT_TRUE(lock->isStarted());
    EXPECT_EQ(AppLockService::shared(), lock);
    lock->toggle(lockedCalculatorID, QStringLiteral("Calculator"));
    EXPECT_TRUE(configuration->withConfiguration(
        [](const QuaymarkConfiguration& c) { return c.applicationDrawer.lockedAppBundleIdentifiers.contains(lockedCalculatorID); }));

    ASSERT_TRUE(desktop->launch(lockedCalculatorID, true, true).has_value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(calculatorRuns());
    ASSERT_EQ(authentication->pending(), 1);
    EXPECT_EQ(authentication->reasons.constFirst(), QStringLiteral("unlock \"Calculator\" that you locked (opened 1 times today)"));

    ASSERT_TRUE(authentication->answer(true));
    QCoreApplication::processEvents();
    EXPECT_TRUE(calculatorRuns());
    EXPECT_EQ(authentication->pending(), 0);
    EXPECT_FALSE(lock->hasAllowance(lockedCalculatorID));

    // The next launch is guarded again.
    for (const platform::RunningApplication& app : platform.workspace->runningApplications())
        if (app.bundleIdentifier == lockedCalculatorID)
            platform.workspace->forceTerminate(app.pid);
    ASSERT_FALSE(calculatorRuns());
    ASSERT_TRUE(desktop->launch(lockedCalculatorID, true, true).has_value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(calculatorRuns());
    EXPECT_EQ(authentication->pending(), 1);
}

} // namespace
