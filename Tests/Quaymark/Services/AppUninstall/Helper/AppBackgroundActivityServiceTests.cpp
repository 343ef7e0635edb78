#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"

#include "AppTrashHelperMessage.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"
#include "Simulated/SimulatedServiceManagement.hpp"
#include "Quaymark/Services/AppUninstall/Helper/HealthAnsweringHelper.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace quaymark;
using platform::ServiceStatus;

namespace {

using quaymark::testing::HealthAnsweringHelper;

class AppBackgroundActivityServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
        services->units.insert(unit, ServiceStatus::notRegistered);
    }

    std::unique_ptr<AppBackgroundActivityService> makeService()
    {
        return std::make_unique<AppBackgroundActivityService>(services, client, runtime.get(), scheduler);
    }

    // Runs a task to its end, moving the manual clock on while it waits (polls, time-outs).
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        std::optional<T> result;
        QObject context;
        QCoro::connect(std::move(task), &context, [&](T value) { result = std::move(value); });
        turnUntil([&] { return result.has_value(); });
        return result ? std::move(*result) : T{};
    }
    void run(QCoro::Task<void> task)
    {
        bool done = false;
        QObject context;
        QCoro::connect(std::move(task), &context, [&] { done = true; });
        turnUntil([&] { return done; });
    }
    void turnUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            scheduler.advance(Duration(50));
        }
        EXPECT_TRUE(done());
    }
    bool storedFlag() const { return runtime->value<bool>(QString::fromLatin1(AppBackgroundActivityService::unresponsiveKey), false); }
    // The flag's write happens off the main thread; this waits until the store holds `flag`.
    bool storesFlag(bool flag)
    {
        QDeadlineTimer deadline(20000);
        while (storedFlag() != flag && !deadline.hasExpired())
            QThread::msleep(5);
        return storedFlag() == flag;
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    const QString unit = QString::fromLatin1(AppBackgroundActivityService::socketUnit);
    std::shared_ptr<platform::SimulatedServiceManagement> services = std::make_shared<platform::SimulatedServiceManagement>();
    HealthAnsweringHelper helper;
    ManualScheduler scheduler;
    // The test's own helper runs as the test's user.
    AppTrashHelperClient client{helper.path, ::geteuid(), scheduler};
};

TEST_F(AppBackgroundActivityServiceTest, AFreshInstallIsEnabledAndItsHealthyHelperClearsTheFlag)
{
    runtime->set(true, QString::fromLatin1(AppBackgroundActivityService::unresponsiveKey));
    auto service = makeService();
    EXPECT_TRUE(service->isMarkedUnresponsive());
    const auto enabled = run(service->requestEnable());
    EXPECT_TRUE(enabled.has_value());
    EXPECT_EQ(services->units.value(unit), ServiceStatus::enabled);
    EXPECT_TRUE(service->isEnabled());
    EXPECT_EQ(service->permissionStatus(), platform::PermissionStatus::Allowed);
    EXPECT_TRUE(storesFlag(false));
    EXPECT_EQ(services->approvalSettingsOpened, 0);
}

TEST_F(AppBackgroundActivityServiceTest, AnEnableThatWaitsForApprovalOpensTheSettingsAndThrowsNothing)
{
    for (const bool alreadyWaiting : {false, true}) {
        SCOPED_TRACE(alreadyWaiting ? "waiting at entry" : "waits after registering");
        services->units.insert(unit, alreadyWaiting ? ServiceStatus::requiresApproval : ServiceStatus::notRegistered);
        services->enablingNeedsApproval = true;
        services->calls.clear();
        services->approvalSettingsOpened = 0;
        auto service = makeService();
        const auto enabled = run(service->requestEnable());
        EXPECT_TRUE(enabled.has_value());
        EXPECT_EQ(services->approvalSettingsOpened, 1);
        EXPECT_EQ(services->calls.contains(QStringLiteral("enable ") + unit), !alreadyWaiting);
        EXPECT_TRUE(service->isMarkedUnresponsive());
        EXPECT_FALSE(service->isEnabled());
        EXPECT_EQ(service->permissionStatus(), platform::PermissionStatus::Denied);
    }
}

TEST_F(AppBackgroundActivityServiceTest, AnEnabledHelperThatAnswersNeedsOneHealthCheck)
{
    services->units.insert(unit, ServiceStatus::enabled);
    auto service = makeService();
    EXPECT_TRUE(run(service->requestEnable()).has_value());
    EXPECT_EQ(helper.checks, 1);
    EXPECT_FALSE(services->calls.contains(QStringLiteral("disable ") + unit));
    EXPECT_TRUE(service->isEnabled());
}

TEST_F(AppBackgroundActivityServiceTest, AnEnabledButSilentHelperIsReinstalledAndThenReportedUnresponsive)
{
    services->units.insert(unit, ServiceStatus::enabled);
    helper.healthy = false;
    auto service = makeService();
    const auto enabled = run(service->requestEnable());
    ASSERT_FALSE(enabled.has_value());
    EXPECT_EQ(enabled.error().kind, AppBackgroundActivityError::Kind::serviceUnresponsive);
    EXPECT_EQ(enabled.error().description(),
              QStringLiteral("The background service needs to be refreshed. Turn Quaymark's Trash helper off and back on, then try again."));
    const QStringList expected{QStringLiteral("status ") + unit, QStringLiteral("status ") + unit, QStringLiteral("disable ") + unit,
                               QStringLiteral("status ") + unit, QStringLiteral("enable ") + unit, QStringLiteral("status ") + unit,
                               QStringLiteral("status ") + unit};
    EXPECT_EQ(services->calls, expected);
    EXPECT_EQ(helper.checks, 2);
    EXPECT_EQ(services->approvalSettingsOpened, 1);
    EXPECT_TRUE(service->isMarkedUnresponsive());
    EXPECT_TRUE(storesFlag(true));
}

TEST_F(AppBackgroundActivityServiceTest, ARegistrationThatDoesNotGoAwayEndsAfterFiftyPolls)
{
    services->units.insert(unit, ServiceStatus::enabled);
    services->disablingIsIgnored = true;
    helper.healthy = false;
    auto service = makeService();
    const auto enabled = run(service->requestEnable());
    ASSERT_FALSE(enabled.has_value());
    EXPECT_EQ(enabled.error().kind, AppBackgroundActivityError::Kind::unregistrationTimedOut);
    EXPECT_EQ(services->calls.count(QStringLiteral("status ") + unit), 2 + AppBackgroundActivityService::unregistrationPolls);
    EXPECT_FALSE(services->calls.contains(QStringLiteral("enable ") + unit));
}

TEST_F(AppBackgroundActivityServiceTest, ARefusedRegistrationIsReportedUnlessItTookEffect)
{
    services->enableError = QStringLiteral("Access denied");
    auto service = makeService();
    const auto refused = run(service->requestEnable());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AppBackgroundActivityError::Kind::platform);
    EXPECT_EQ(refused.error().description(), QStringLiteral("Access denied"));

    // Not installed at all: enabling fails with systemd's own words.
    services->enableError.clear();
    services->units.clear();
    const auto missing = run(service->requestEnable());
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().platformText.contains(unit));
}

TEST_F(AppBackgroundActivityServiceTest, AHealthCheckOfAHelperNotEnabledFailsAtOnceAndMarksIt)
{
    auto service = makeService();
    EXPECT_FALSE(run(service->checkHealth()));
    EXPECT_EQ(helper.checks, 0);
    EXPECT_EQ(service->permissionStatus(), platform::PermissionStatus::Denied);
    EXPECT_TRUE(storesFlag(true));
}

// A flag left by an earlier run keeps the helper unused until a health check succeeds.
TEST_F(AppBackgroundActivityServiceTest, AStaleFlagHoldsUntilAHealthCheckSucceeds)
{
    services->units.insert(unit, ServiceStatus::enabled);
    runtime->set(true, QString::fromLatin1(AppBackgroundActivityService::unresponsiveKey));
    auto service = makeService();
    run(service->refreshStatus());
    EXPECT_EQ(service->lastStatus(), ServiceStatus::enabled);
    EXPECT_FALSE(service->isEnabled());
    helper.healthy = false;
    run(service->refreshHealthIfEnabled());
    EXPECT_FALSE(service->isEnabled());
    helper.healthy = true;
    run(service->refreshHealthIfEnabled());
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(storesFlag(false));
}

} // namespace
