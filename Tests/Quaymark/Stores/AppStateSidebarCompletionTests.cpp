#include "Quaymark/Stores/Conversations/ConversationsFixture.hpp"

#include <gtest/gtest.h>

// The completion marks of WorkBuddy and DSH threads across refreshes whose results come back
// late: what a dropped result leaves behind, what a result read under renewed access still
// records, and how the marks follow the user's visits and threads that run again.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

using SidebarCompletion = ConversationsFixture;

const QList<Assistant> completionAssistants{Assistant::WorkBuddy, Assistant::DSH};

TEST_F(SidebarCompletion, AResultOfAnAbandonedPassLeavesTheRunningThreadsAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(startObserving());
    for (const Assistant a : completionAssistants) {
        SCOPED_TRACE(assistantName(a));
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, true)})});
        passTime(5s);
        refresh(a, true);
        FakeConversationReader::Read late = reader->of(a);
        // The assistant loses its access while the pass runs: the list is cleared.
        setAccess(a, BrowserProgramAccessState::locked);
        refresh(a, true);
        late.done({project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, false)})});
        EXPECT_TRUE(state().sidebarProjects(a).isEmpty());

        // Had the late result counted, "a" would have been seen finishing then and nothing would
        // change now; it did not, so "a" finishes with this result.
        setAccess(a, BrowserProgramAccessState::unlocked);
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, false)})});
        EXPECT_EQ(unread(a), (QHash<QString, bool>{{"a", true}}));
    }
}

TEST_F(SidebarCompletion, AResultReadUnderRenewedAccessIsNotShownButItsCompletionsCount)
{
    ASSERT_NO_FATAL_FAILURE(startObserving());
    for (const Assistant a : completionAssistants) {
        SCOPED_TRACE(assistantName(a));
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, true)})});
        passTime(5s);
        refresh(a, true);
        setAccess(a, BrowserProgramAccessState::unlocked); // a new access generation: the token is stale
        reader->of(a).done({project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, false)})});
        ASSERT_EQ(state().sidebarProjects(a).size(), 1);
        EXPECT_TRUE(state().sidebarProjects(a).first().threads.first().isRunning) << "the stale result is not shown";

        // The user visits the assistant after that finish and leaves it: the finish was seen.
        passTime(1s);
        activate(app(a).pid);
        passTime(1s);
        activate(101); // Finder
        passTime(1s);
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, false)})});
        EXPECT_EQ(unread(a), (QHash<QString, bool>{{"a", false}}));
    }
}

TEST_F(SidebarCompletion, BeingInTheAssistantClearsAFinishUnlessTheThreadIsDatedLater)
{
    ASSERT_NO_FATAL_FAILURE(startObserving());
    const struct {
        const char* name;
        double minutesAgo; // negative: in the future
        bool unread;
    } cases[] = {
        {"updated before now", 1, false},
        {"updated after now", -10, true},
    };
    for (const Assistant a : completionAssistants) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(assistantName(a)) + ": " + c.name);
            const QString id = QString::fromLatin1(c.name);
            publish(a, {project(QStringLiteral("p"), {thread(id, c.minutesAgo, true)})});
            activate(app(a).pid);
            ASSERT_EQ(state().activeBundleIdentifier(), bundle(a));
            passTime(1s);
            publish(a, {project(QStringLiteral("p"), {thread(id, c.minutesAgo, false)})});
            EXPECT_EQ(unread(a).value(id), c.unread);
            activate(101);
            passTime(1s);
        }
    }
}

TEST_F(SidebarCompletion, AThreadThatRunsAgainLosesItsMarkOnlyWhileItRuns)
{
    ASSERT_NO_FATAL_FAILURE(startObserving());
    const struct {
        bool running;
        bool unread;
    } steps[] = {{true, false}, {false, true}, {true, false}, {false, true}, {false, true}};
    for (const Assistant a : completionAssistants) {
        SCOPED_TRACE(assistantName(a));
        int n = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(n++);
            publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, step.running)})});
            EXPECT_EQ(unread(a).value(QStringLiteral("a")), step.unread);
            passTime(2s);
        }
    }
}

} // namespace
