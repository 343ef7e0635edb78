#include "Services/QuaymarkUpdateService.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace quaymark;
using namespace std::chrono_literals;
using platform::SoftwareUpdateError;
using platform::SoftwareUpdateItem;
using Kind = QuaymarkUpdateState::Kind;

namespace {

const SoftwareUpdateError noUpdate{QLatin1String(SoftwareUpdateError::frameworkDomain), SoftwareUpdateError::noUpdateCode,
                                   QStringLiteral("You're up to date")};
const SoftwareUpdateError serverDown{QLatin1String(SoftwareUpdateError::frameworkDomain), 2000,
                                     QStringLiteral("The server is down")};

struct FakeFramework final : platform::SoftwareUpdateFramework {
    struct Updater final : platform::SoftwareUpdater {
        FakeFramework& owner;
        explicit Updater(FakeFramework& f) : owner(f) {}
        void setAutomaticallyChecksForUpdates(bool on) override { owner.automaticChecks = on; }
        void setAutomaticallyDownloadsUpdates(bool on) override { owner.automaticDownloads = on; }
        std::expected<void, SoftwareUpdateError> start() override
        {
            if (owner.startFailures > 0) {
                --owner.startFailures;
                return std::unexpected(SoftwareUpdateError{"x", 1, "no feed key"});
            }
            return {};
        }
        void checkForUpdates() override { ++owner.checks; }
        void dismissUpdateWindows() override { ++owner.dismissals; }
    };

    std::unique_ptr<platform::SoftwareUpdater> makeUpdater(platform::SoftwareUpdaterUserDriver& d,
                                                           platform::SoftwareUpdaterDelegate&) override
    {
        ++updatersMade;
        driver = &d;
        return std::make_unique<Updater>(*this);
    }

    int updatersMade = 0;
    int startFailures = 0;
    int checks = 0;
    int dismissals = 0;
    bool automaticChecks = true;
    bool automaticDownloads = true;
    platform::SoftwareUpdaterUserDriver* driver = nullptr;
};

class QuaymarkUpdateServiceTest : public ::testing::Test {
protected:

    std::unique_ptr<QuaymarkUpdateService> makeService(bool official = true)
    {
        return std::make_unique<QuaymarkUpdateService>(
            official, [this] { return networkOn; }, framework, scheduler,
            [this](const QuaymarkUpdateAlert& alert, std::function<void()> closed) {
                alerts.push_back(alert);
                pendingClose = std::move(closed);
            });
    }

    QStringList errorLines()
    {
        QStringList lines;
        for (const QString& line : store.snapshot().persistentEntries) {
            if (line.contains(QLatin1String("[ERROR] ")))
                lines << line.section(QLatin1String("[ERROR] "), 1);
        }
        return lines;
    }

    quaymark::testing::LogSince store;
    ManualScheduler scheduler;
    FakeFramework framework;
    bool networkOn = true;
    std::vector<QuaymarkUpdateAlert> alerts;
    std::function<void()> pendingClose;
};

TEST_F(QuaymarkUpdateServiceTest, GatesRefuseBeforeTheFrameworkStarts)
{
    networkOn = false;
    auto unofficial = makeService(false);
    unofficial->checkForUpdates();
    EXPECT_EQ(unofficial->state(), QuaymarkUpdateState::of(Kind::unsupported)); // not networkDisabled
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Official builds only"));
    EXPECT_TRUE(alerts[0].needsWindow);

    auto offline = makeService(true);
    offline->checkForUpdates();
    EXPECT_EQ(offline->state(), QuaymarkUpdateState::of(Kind::networkDisabled));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message,
              QStringLiteral("Network access is off; turn it on in Settings > Permissions > Network, then try again"));
    EXPECT_EQ(framework.updatersMade, 0);

    networkOn = true; // read at every check
    offline->checkForUpdates();
    EXPECT_EQ(offline->state(), QuaymarkUpdateState::of(Kind::checking));
}

TEST_F(QuaymarkUpdateServiceTest, FailedStartLeavesNothingAndTheNextCheckBuildsAnew)
{
    framework.startFailures = 1;
    auto service = makeService();
    service->checkForUpdates();
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::failed));
    EXPECT_EQ(errorLines(), QStringList{"Update service failed to start: no feed key"});
    EXPECT_TRUE(alerts.empty());

    service->checkForUpdates();
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::checking));
    EXPECT_EQ(framework.updatersMade, 2);
    EXPECT_EQ(framework.checks, 1);
    EXPECT_FALSE(framework.automaticChecks);
    EXPECT_FALSE(framework.automaticDownloads);

    service->checkForUpdates(); // busy: nothing
    EXPECT_EQ(framework.checks, 1);
    EXPECT_EQ(framework.updatersMade, 2);
}

TEST_F(QuaymarkUpdateServiceTest, CheckWithoutAnswerFailsAfterTheTimeOut)
{
    auto service = makeService();
    service->checkForUpdates();
    scheduler.advance(QuaymarkUpdateService::checkTimeout - 1ms);
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::checking));
    scheduler.advance(1ms);
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::failed));
    EXPECT_EQ(errorLines(), QStringList{"Update check failed: no answer within 60 seconds"});

    // An answer in time keeps the time-out from firing.
    service->checkForUpdates();
    service->delegate().didFindValidUpdate({"2.0", false});
    scheduler.advance(QuaymarkUpdateService::checkTimeout * 2);
    EXPECT_EQ(service->state(), QuaymarkUpdateState::downloading("2.0"));
}

TEST_F(QuaymarkUpdateServiceTest, FrameworkNotificationsDriveTheState)
{
    auto service = makeService();
    service->checkForUpdates();
    auto& delegate = service->delegate();

    EXPECT_EQ(delegate.mayPerformUpdateCheck(), std::nullopt);
    delegate.didFindValidUpdate({"2.1", false});
    EXPECT_EQ(service->state(), QuaymarkUpdateState::downloading("2.1"));
    delegate.didDownloadUpdate({"2.1", false});
    EXPECT_EQ(service->state(), QuaymarkUpdateState::installing("2.1"));
    delegate.didFinishUpdateCycle(std::nullopt);
    EXPECT_EQ(service->state(), QuaymarkUpdateState::installing("2.1"));

    delegate.didNotFindUpdate(noUpdate);
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::latest));
    EXPECT_TRUE(errorLines().isEmpty());

    delegate.didFailToDownloadUpdate({"2.1", false}, serverDown);
    delegate.didFinishUpdateCycle(serverDown);
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::failed));
    EXPECT_EQ(errorLines(), (QStringList{"Update download failed: The server is down", "Update cycle failed: The server is down"}));

    networkOn = false; // the framework asks on its own while the gate is closed
    const auto refusal = delegate.mayPerformUpdateCheck();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->description, QStringLiteral("Quaymark network access is disabled"));
    EXPECT_EQ(service->state(), QuaymarkUpdateState::of(Kind::networkDisabled));
}

TEST_F(QuaymarkUpdateServiceTest, DriverShowsTheErrorAsItsOwnAlertAfterTheFrameworksWindows)
{
    auto service = makeService();
    service->checkForUpdates();
    ASSERT_NE(framework.driver, nullptr);
    auto& driver = *framework.driver;

    bool acknowledged = false;
    driver.showUpdaterError(serverDown, [&] { acknowledged = true; });
    EXPECT_EQ(framework.dismissals, 1);
    EXPECT_TRUE(alerts.empty()); // next turn of the main queue
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], QuaymarkAutomaticUserDriver::errorAlert());
    EXPECT_EQ(alerts[0].title, QStringLiteral("Update Error!"));
    EXPECT_EQ(alerts[0].style, QuaymarkUpdateAlert::Style::warning);
    EXPECT_FALSE(alerts[0].needsWindow);
    EXPECT_FALSE(acknowledged);
    pendingClose();
    EXPECT_TRUE(acknowledged);
}

TEST_F(QuaymarkUpdateServiceTest, DriverGoneBeforeItsTurnOnlyAcknowledges)
{
    bool acknowledged = false;
    int presented = 0;
    {
        QuaymarkAutomaticUserDriver driver([&](const QuaymarkUpdateAlert&, std::function<void()>) { ++presented; }, {});
        driver.showUpdaterError(serverDown, [&] { acknowledged = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(presented, 0);
    EXPECT_TRUE(acknowledged);
}

TEST(QuaymarkUpdateChannel, OnlyTheExactOfficialChannelUpdates)
{
    EXPECT_TRUE(QuaymarkUpdateService::isOfficialChannel(QStringLiteral("official")));
    EXPECT_FALSE(QuaymarkUpdateService::isOfficialChannel(QStringLiteral("Official")));
    EXPECT_FALSE(QuaymarkUpdateService::isOfficialChannel(QString()));
    EXPECT_FALSE(QuaymarkUpdateService::isOfficialChannel(QStringLiteral("official ")));
}

} // namespace

#include "Platform/System/OfflineSoftwareUpdateFramework.hpp"

namespace {

TEST(QuaymarkUpdateOffline, CheckEndsFailedWithTheErrorAlertAndNothingDownloaded)
{
    quaymark::testing::LogSince store;
    platform::OfflineSoftwareUpdateFramework framework;
    ManualScheduler scheduler;
    std::vector<QuaymarkUpdateAlert> alerts;
    std::vector<QuaymarkUpdateState> states;
    QuaymarkUpdateService service(true, [] { return true; }, framework, scheduler,
                                  [&](const QuaymarkUpdateAlert& alert, std::function<void()> closed) {
                                      alerts.push_back(alert);
                                      closed();
                                  });
    QObject::connect(&service, &QuaymarkUpdateService::stateChanged, [&] { states.push_back(service.state()); });
    service.checkForUpdates();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    EXPECT_EQ(states, (std::vector{QuaymarkUpdateState::of(Kind::checking), QuaymarkUpdateState::of(Kind::failed)}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], QuaymarkAutomaticUserDriver::errorAlert());
}

} // namespace

#include "Persistence/QuaymarkConfigurationStore.hpp"

namespace {

TEST(QuaymarkUpdateNetworkGate, FollowsTheConfigurationWithoutRestart)
{
    auto& store = QuaymarkConfigurationStore::shared();
    const bool before = store.withConfiguration([](const QuaymarkConfiguration& c) { return c.networkAccessEnabled; });
    store.updateConfiguration([](QuaymarkConfiguration& c) { c.networkAccessEnabled = false; });
    EXPECT_FALSE(QuaymarkUpdateService::networkAccessEnabledInConfiguration());
    store.updateConfiguration([](QuaymarkConfiguration& c) { c.networkAccessEnabled = true; });
    EXPECT_TRUE(QuaymarkUpdateService::networkAccessEnabledInConfiguration());
    store.updateConfiguration([before](QuaymarkConfiguration& c) { c.networkAccessEnabled = before; });
    // Nothing may be left for the store's writer while the process exits.
    (void)store.flush();
}

} // namespace
