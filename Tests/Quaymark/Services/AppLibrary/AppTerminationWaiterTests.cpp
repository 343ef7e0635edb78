#include "Services/AppLibrary/AppTerminationWaiter.hpp"

#include "FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace termination_waiter_tests {

using namespace runtime_fakes;

struct KeysCase {
    const char* name;
    std::optional<QString> bundleIdentifier;
    std::optional<QUrl> bundleURL;
    std::optional<qint32> pid;
    QSet<QString> expected;
};

class TerminationKeys : public testing::TestWithParam<KeysCase> {};

TEST_P(TerminationKeys, NameEachPartPresent)
{
    EXPECT_EQ(AppTerminationWaiter::matchingIDs(GetParam().bundleIdentifier, GetParam().bundleURL, GetParam().pid), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminationKeys,
    testing::Values(
        KeysCase{"nothing", std::nullopt, std::nullopt, std::nullopt, {}},
        KeysCase{"emptyIdentifier", QString(), std::nullopt, 7, {"pid:7"}},
        KeysCase{"all", QStringLiteral("org.gnome.Maps"), QUrl::fromLocalFile("/usr/share/applications/org.gnome.Maps.desktop"), 42,
                 {"bundle:org.gnome.Maps", "path:/usr/share/applications/org.gnome.Maps.desktop", "pid:42"}},
        KeysCase{"pathStandardised", std::nullopt, QUrl::fromLocalFile("/Applications/./Tools/../Notes.app/"), std::nullopt,
                 {"path:/Applications/Notes.app"}}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

class TerminationWait : public testing::Test {
protected:
    FakeRuntimeWorkspace workspace;
    ManualScheduler scheduler;
    std::optional<bool> answer;
    Duration answeredAt{-1};

    void wait(const QSet<QString>& keys, Duration timeout, QObject* context = nullptr)
    {
        AppTerminationWaiter::waitUntilStopped(workspace, scheduler, keys, timeout, context, [this](bool stopped) {
            answer = stopped;
            answeredAt = scheduler.clock().monotonic();
        });
    }
};

TEST_F(TerminationWait, AnEmptySetAnswersAtOnce)
{
    workspace.applications = {process(5, "a", "/Applications/A.app")};
    wait({}, seconds(12));
    EXPECT_EQ(answer, std::optional(true));
    EXPECT_EQ(answeredAt, Duration(0));
}

TEST_F(TerminationWait, AShortLimitTestsAtZeroAndTwoPausesThenGivesUp)
{
    workspace.applications = {process(5, "a", "/Applications/A.app")};
    wait({"pid:5"}, seconds(0.32));
    EXPECT_EQ(workspace.listings, 1);
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(answer);
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(workspace.listings, 3);
    EXPECT_EQ(answer, std::optional(false));
    EXPECT_EQ(answeredAt, seconds(0.4));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(TerminationWait, AnswersAtThePollAfterTheProcessEnded)
{
    workspace.applications = {process(5, "a", "/Applications/A.app")};
    wait({"pid:5"}, seconds(12));
    scheduler.advance(seconds(0.5));
    workspace.end(5);
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(answer, std::optional(true));
    EXPECT_EQ(answeredAt, seconds(0.6));
}

TEST_F(TerminationWait, AnotherInstanceOfTheSameBundleStillCounts)
{
    workspace.applications = {process(5, "a", "/Applications/A.app"), process(6, "a", "/Applications/A.app")};
    wait({"bundle:a", "pid:5"}, seconds(1));
    workspace.end(5);
    scheduler.advance(seconds(1.2));
    EXPECT_EQ(answer, std::optional(false));
}

TEST_F(TerminationWait, ALimitOfZeroTestsOnce)
{
    workspace.applications = {process(5, "a", "/Applications/A.app")};
    wait({"pid:5"}, Duration(0));
    EXPECT_EQ(answer, std::optional(false));
    EXPECT_EQ(workspace.listings, 1);
}

TEST_F(TerminationWait, NothingIsCalledOnceTheContextIsGone)
{
    workspace.applications = {process(5, "a", "/Applications/A.app")};
    auto context = std::make_unique<QObject>();
    wait({"pid:5"}, seconds(2), context.get());
    context.reset();
    workspace.end(5);
    scheduler.advance(seconds(3));
    EXPECT_FALSE(answer);
}

} // namespace termination_waiter_tests
} // namespace quaymark
