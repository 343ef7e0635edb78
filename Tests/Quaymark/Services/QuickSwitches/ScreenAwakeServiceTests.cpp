#include "Services/QuickSwitches/ScreenAwakeService.hpp"

#include "Foundation/NotificationCenter.hpp"

#include "Quaymark/Services/QuickSwitches/FakePowerAssertions.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace quaymark {
namespace {

using Kind = PowerAssertionSession::Kind;
using power_assertion_test::FakeAssertions;

TEST(PowerAssertionSession, StartsWithBothOrNeither)
{
    struct Case {
        const char* what;
        std::optional<qint32> refuseSystem;
        std::optional<qint32> refuseDisplay;
        std::optional<qint32> errorCode;
        size_t created;
        size_t held;
    };
    const Case cases[] = {
        {"both granted", {}, {}, {}, 2, 2},
        {"system refused: the display one is not asked for", 5, {}, 5, 1, 0},
        {"display refused: the system one goes again", {}, 7, 7, 2, 0},
    };
    for (const Case& c : cases) {
        FakeAssertions fake;
        fake.refuseSystem = c.refuseSystem;
        fake.refuseDisplay = c.refuseDisplay;
        PowerAssertionSession session = fake.session();
        const auto started = QCoro::waitFor(session.start(QStringLiteral("why")));
        EXPECT_EQ(fake.created.size(), c.created) << c.what;
        EXPECT_EQ(fake.held().size(), c.held) << c.what;
        EXPECT_EQ(session.holdsAny(), c.held > 0) << c.what;
        if (c.errorCode) {
            ASSERT_FALSE(started.has_value()) << c.what;
            EXPECT_EQ(started.error().kind, ScreenAwakeError::Kind::commandFailed) << c.what;
            EXPECT_TRUE(started.error().text.contains(QString::number(*c.errorCode))) << c.what << qPrintable(started.error().text);
            EXPECT_FALSE(session.systemAssertionID || session.displayAssertionID) << c.what;
        } else {
            EXPECT_TRUE(started.has_value()) << c.what;
        }
        for (const auto& [kind, reason] : fake.created)
            EXPECT_EQ(reason, QStringLiteral("why")) << c.what;
    }
}

TEST(PowerAssertionSession, ASecondStartKeepsTheFirstPair)
{
    FakeAssertions fake;
    PowerAssertionSession session = fake.session();
    ASSERT_TRUE(QCoro::waitFor(session.start(QStringLiteral("one"))).has_value());
    const auto system = session.systemAssertionID;
    ASSERT_TRUE(QCoro::waitFor(session.start(QStringLiteral("two"))).has_value());
    EXPECT_EQ(fake.created.size(), 2u);
    EXPECT_EQ(session.systemAssertionID, system);
    session.stop();
    EXPECT_TRUE(fake.held().empty());
}

TEST(PowerAssertionSession, AStopWhileTheSystemAnswersDropsWhatArrivesLater)
{
    FakeAssertions fake;
    fake.waits = true;
    PowerAssertionSession session = fake.session();
    bool done = false;
    std::optional<std::expected<void, ScreenAwakeError>> result;
    auto task = [&]() -> QCoro::Task<void> {
        result = co_await session.start(QStringLiteral("late"));
        done = true;
    };
    QCoro::Task<void> running = task();
    EXPECT_TRUE(session.isStarting());
    session.stop();
    Q_EMIT fake.opened(); // the system assertion arrives after the stop
    EXPECT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ(fake.created.size(), 1u);
    EXPECT_TRUE(fake.held().empty());
    EXPECT_FALSE(session.holdsAny());
    EXPECT_FALSE(session.isStarting());
}

// The service over the fake, with the notifications of its own centre counted.
class ScreenAwakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notifications.observe(veroVavoroExternalStateDidChange, &context, [this](const Notification& n) {
            EXPECT_EQ(n.object, nullptr);
            ++posted;
        });
    }
    std::unique_ptr<ScreenAwakeService> make() { return std::make_unique<ScreenAwakeService>(fake.session(), &notifications); }

    FakeAssertions fake;
    NotificationCenter notifications;
    QObject context;
    int posted = 0;
};

TEST_F(ScreenAwakeServiceTest, OnHoldsBothUntilOffAndPostsEachTime)
{
    auto service = make();
    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(true)).has_value());
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(service->observesTermination());
    EXPECT_EQ(fake.held().size(), 2u);
    ASSERT_EQ(fake.created.size(), 2u);
    EXPECT_EQ(fake.created[0], std::make_pair(Kind::systemSleep, ScreenAwakeService::assertionReason));
    EXPECT_EQ(fake.created[1].first, Kind::displaySleep);
    EXPECT_EQ(posted, 1);

    // On again: the same pair, one more notice.
    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(true)).has_value());
    EXPECT_EQ(fake.created.size(), 2u);
    EXPECT_EQ(posted, 2);

    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(false)).has_value());
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(service->observesTermination());
    EXPECT_TRUE(fake.held().empty());
    EXPECT_EQ(posted, 3);

    // Off while off: a notice and nothing else.
    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(false)).has_value());
    EXPECT_EQ(fake.released.size(), 2u);
    EXPECT_EQ(posted, 4);
}

TEST_F(ScreenAwakeServiceTest, ARefusalLeavesItOffWithoutANotice)
{
    fake.refuseDisplay = 12;
    auto service = make();
    const auto enabled = QCoro::waitFor(service->setEnabled(true));
    ASSERT_FALSE(enabled.has_value());
    EXPECT_TRUE(enabled.error().text.contains(QStringLiteral("12")));
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(service->observesTermination());
    EXPECT_TRUE(fake.held().empty());
    EXPECT_EQ(posted, 0);
}

TEST_F(ScreenAwakeServiceTest, TheProgramsEndDropsEverything)
{
    auto service = make();
    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(true)).has_value());
    service->applicationWillTerminate();
    EXPECT_TRUE(fake.held().empty());
    EXPECT_FALSE(service->observesTermination());
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(posted, 2);
}

TEST_F(ScreenAwakeServiceTest, OffWhileTurningOnWins)
{
    fake.waits = true;
    auto service = make();
    QCoro::Task<std::expected<void, ScreenAwakeError>> turningOn = service->setEnabled(true);
    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(false)).has_value());
    Q_EMIT fake.opened();
    EXPECT_TRUE(waitUntil([&] { return turningOn.isReady(); }));
    EXPECT_EQ(fake.created.size(), 1u);
    EXPECT_TRUE(fake.held().empty());
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(service->observesTermination());
    EXPECT_EQ(posted, 1);
}

} // namespace
} // namespace quaymark

