#include "Freedesktop/Session/FreedesktopPowerAssertions.hpp"
#include "Freedesktop/Session/LogindSessionEvents.hpp"

#include "QuaymarkPlatform/Freedesktop/Session/FakeSleepServices.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <optional>

using namespace quaymark::platform;
using namespace quaymark::sleep_test;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::processEventsUntil;

namespace {

// A session bus with the screen saver and a system bus with logind, each served by a connection
// of the test, and the program's own connection to each.
class SleepServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sessionBus.isUp() || !systemBus.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        sessionServer = sessionBus.connect(QStringLiteral("session-server"));
        systemServer = systemBus.connect(QStringLiteral("system-server"));
        sessionClient = sessionBus.connect(QStringLiteral("session-client"));
        systemClient = systemBus.connect(QStringLiteral("system-client"));
    }
    void serveBoth() { ASSERT_TRUE(serve(sessionServer, screenSaver, systemServer, logind)); }

    std::expected<PowerAssertionID, qint32> create(FreedesktopPowerAssertions& assertions, PowerAssertionKind kind)
    {
        return QCoro::waitFor(assertions.create(kind, QStringLiteral("Reading")));
    }

    // Gone after the connections that serve them.
    FakeScreenSaver screenSaver;
    FakeLogind logind;
    PrivateBus sessionBus;
    PrivateBus systemBus;
    QDBusConnection sessionServer{QString()};
    QDBusConnection systemServer{QString()};
    QDBusConnection sessionClient{QString()};
    QDBusConnection systemClient{QString()};
};

TEST_F(SleepServicesTest, TheDisplayIsHeldByTheScreenSaverUntilReleased)
{
    serveBoth();
    FreedesktopPowerAssertions assertions(sessionClient, systemClient, QStringLiteral("Quaymark"));
    EXPECT_TRUE(FreedesktopPowerAssertions::busesHaveServices(sessionClient, systemClient));
    const auto made = create(assertions, PowerAssertionKind::displaySleep);
    ASSERT_TRUE(made.has_value()) << made.error();
    ASSERT_EQ(screenSaver.inhibitors.size(), 1);
    EXPECT_EQ(screenSaver.inhibitors.first(), QStringLiteral("Quaymark: Reading"));
    EXPECT_TRUE(logind.inhibitors.isEmpty());
    assertions.release(*made);
    EXPECT_TRUE(processEventsUntil([&] { return screenSaver.inhibitors.isEmpty(); }));
    EXPECT_EQ(assertions.heldCount(), 0);
}

TEST_F(SleepServicesTest, TheSystemIsHeldByALogindIdleInhibitorUntilItsDescriptorCloses)
{
    serveBoth();
    FreedesktopPowerAssertions assertions(sessionClient, systemClient, QStringLiteral("Quaymark"));
    const auto made = create(assertions, PowerAssertionKind::systemSleep);
    ASSERT_TRUE(made.has_value()) << made.error();
    ASSERT_EQ(logind.inhibitors.size(), 1);
    // Idle only: the user can still put the system to sleep.
    EXPECT_EQ(logind.inhibitors[0].what, QStringLiteral("idle"));
    EXPECT_EQ(logind.inhibitors[0].who, QStringLiteral("Quaymark"));
    EXPECT_EQ(logind.inhibitors[0].why, QStringLiteral("Reading"));
    EXPECT_EQ(logind.inhibitors[0].mode, QStringLiteral("block"));
    EXPECT_TRUE(processEventsUntil([&] { return logind.openCount() == 1; }));
    EXPECT_TRUE(screenSaver.inhibitors.isEmpty());
    assertions.release(*made);
    EXPECT_TRUE(processEventsUntil([&] { return logind.openCount() == 0; }));
    // An unknown identifier changes nothing.
    assertions.release(*made);
}

TEST_F(SleepServicesTest, RefusalsCarryTheirCodes)
{
    struct Case {
        const char* what;
        bool served;
        bool refuses;
        qint32 code;
    };
    const Case cases[] = {
        {"no service on the bus", false, false, FreedesktopPowerAssertions::kNoService},
        {"the service says no", true, true, FreedesktopPowerAssertions::kRefused},
    };
    bool servedOnce = false;
    for (const Case& c : cases) {
        if (c.served && !servedOnce) {
            serveBoth();
            servedOnce = true;
        }
        screenSaver.refuses = logind.refuses = c.refuses;
        FreedesktopPowerAssertions assertions(sessionClient, systemClient);
        for (const PowerAssertionKind kind : {PowerAssertionKind::systemSleep, PowerAssertionKind::displaySleep}) {
            const auto made = create(assertions, kind);
            ASSERT_FALSE(made.has_value()) << c.what;
            EXPECT_EQ(made.error(), c.code) << c.what;
        }
        EXPECT_EQ(assertions.heldCount(), 0) << c.what;
    }
    EXPECT_FALSE(FreedesktopPowerAssertions(QDBusConnection(QString()), QDBusConnection(QString())).heldCount());
}

TEST_F(SleepServicesTest, SleepLockAndTheScreenSaverInterruptTheSession)
{
    serveBoth();
    LogindSessionEvents events(systemClient, sessionClient, quint32(QCoreApplication::applicationPid()));
    ASSERT_TRUE(processEventsUntil([&] { return !events.sessionPath().isEmpty(); }));
    EXPECT_EQ(events.sessionPath(), ownSessionPath);
    std::vector<SessionInterruption> heard;
    QObject::connect(&events, &SessionEvents::interrupted, [&heard](SessionInterruption why) { heard.push_back(why); });

    // Waking up, another session's lock and the screen saver turning off say nothing.
    ASSERT_TRUE(FakeLogind::sendPrepareForSleep(systemServer, false));
    ASSERT_TRUE(FakeLogind::sendLock(systemServer, QStringLiteral("/org/freedesktop/login1/session/_32")));
    ASSERT_TRUE(FakeScreenSaver::sendActiveChanged(sessionServer, false));
    ASSERT_TRUE(FakeLogind::sendPrepareForSleep(systemServer, true));
    ASSERT_TRUE(processEventsUntil([&] { return !heard.empty(); }));
    ASSERT_TRUE(FakeLogind::sendLock(systemServer));
    ASSERT_TRUE(processEventsUntil([&] { return heard.size() >= 2; }));
    ASSERT_TRUE(FakeScreenSaver::sendActiveChanged(sessionServer, true));
    ASSERT_TRUE(processEventsUntil([&] { return heard.size() >= 3; }));
    const std::vector<SessionInterruption> expected{SessionInterruption::systemWillSleep, SessionInterruption::sessionLocked,
                                                    SessionInterruption::screensDidSleep};
    EXPECT_EQ(heard, expected);
}

} // namespace
