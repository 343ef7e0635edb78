#include "ConversationsFixture.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <gtest/gtest.h>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

struct Opening : ConversationsFixture {
    std::optional<qint32> frontmost() { return h.desktop->frontmostPid(); }
    void quit(Assistant a)
    {
        ASSERT_TRUE(h.desktop->quit(app(a).pid, true));
        state().refreshRunningApps(false, false);
    }
    DivedSidebarThreadInfo conversation(const QString& id, const QString& title = QStringLiteral("A title"))
    {
        DivedSidebarThreadInfo t = thread(id);
        t.title = title;
        return t;
    }
    void setTrusted(bool trusted)
    {
        h.desktop->setPermission(platform::PrivacyPermission::Accessibility,
                                 trusted ? platform::PermissionStatus::Allowed : platform::PermissionStatus::Denied);
    }
};

TEST_F(Opening, EachConversationOpensItsAddressInItsApplicationAndBringsItForward)
{
    struct Case {
        const char* name;
        Assistant assistant;
        std::function<void(AppState&)> open;
        const char* address; // none: nothing opens
    };
    const Case cases[] = {
        {"Dived thread", Assistant::Dived,
         [this](AppState& s) { s.openDivedThread(conversation(QStringLiteral("a/b?c#d %e"))); },
         "dived://threads/a%2Fb%3Fc%23d%20%25e"},
        {"Claude session", Assistant::Claude,
         [this](AppState& s) { s.openClaudeSession(conversation(QStringLiteral("x y&z=1"))); },
         "claude://code/continue?session=x%20y%26z%3D1"},
        {"WorkBuddy session", Assistant::WorkBuddy,
         [this](AppState& s) { s.openWorkBuddySession(conversation(QStringLiteral("team/a b"))); },
         "workbuddy://chat/team%2Fa%20b"},
        {"WorkBuddy session without id", Assistant::WorkBuddy,
         [this](AppState& s) { s.openWorkBuddySession(conversation(QString())); }, nullptr},
        {"new Dived thread in a project", Assistant::Dived,
         [](AppState& s) { s.openDivedNewThread(QStringLiteral("/home/me/My Project&x")); },
         "dived://threads/new?path=%2Fhome%2Fme%2FMy%20Project%26x"},
        {"new Dived thread with an empty path", Assistant::Dived, [](AppState& s) { s.openDivedNewThread(QString()); },
         "dived://threads/new"},
        {"new Claude session", Assistant::Claude, [](AppState& s) { s.newClaudeSession({}); }, "claude://code/new"},
        {"new WorkBuddy session", Assistant::WorkBuddy, [](AppState& s) { s.newWorkBuddySession(); }, "workbuddy://home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        activate(101); // Finder in front
        c.open(state());
        settle();
        if (!c.address) {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(frontmost(), 101) << "nothing activated";
            continue;
        }
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded), QString::fromLatin1(c.address));
        EXPECT_EQ(frontmost(), app(c.assistant).pid);
    }
}

TEST_F(Opening, AnApplicationThatIsNotListedStillGetsItsAddressButNoActivation)
{
    quit(Assistant::Claude);
    activate(101);
    state().openClaudeSession(conversation(QStringLiteral("s")));
    settle();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("claude://code/continue?session=s"))});
    EXPECT_EQ(frontmost(), 101);

    quit(Assistant::Dived);
    opened.clear();
    state().newProjectlessDivedThread();
    settle();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("dived://threads/new"))});
    EXPECT_TRUE(keys->posted().isEmpty());

    state().newDivedThreadInSection(project(QStringLiteral("section"), {}));
    settle();
    ASSERT_EQ(alertTexts.size(), 2);
    EXPECT_EQ(alertTexts[0], QStringLiteral("Couldn’t Start a Chat in This Section"));
    EXPECT_TRUE(alertTexts[1].contains(QStringLiteral("“section”")));
}

TEST_F(Opening, OpeningADivedThreadMarksItSeenAndRefreshesDivedHalfASecondLater)
{
    DivedSidebarThreadInfo t = conversation(QStringLiteral("t"));
    t.isMarkedUnreadInApp = true;
    publish(Assistant::Dived, {project(QStringLiteral("p"), {t})});
    ASSERT_TRUE(unread(Assistant::Dived).value(QStringLiteral("t")));
    const int reads = reader->count(Assistant::Dived);

    state().openDivedThread(t);
    EXPECT_FALSE(unread(Assistant::Dived).value(QStringLiteral("t"))) << "read at once";
    EXPECT_TRUE(state().conversationValues().divedThreadSeenAt.contains(QStringLiteral("t")));
    h.advance(499ms);
    EXPECT_EQ(reader->count(Assistant::Dived), reads);
    h.advance(1ms);
    EXPECT_EQ(reader->count(Assistant::Dived), reads + 1) << "forced, though nothing was due";
}

TEST_F(Opening, ANewProjectlessDivedChatPostsOptionCommandOToDivedOnly)
{
    activate(101);
    const int reads = reader->count(Assistant::Dived);
    state().newProjectlessDivedThread();
    settle();
    EXPECT_EQ(frontmost(), app(Assistant::Dived).pid) << "activated before the keys";
    EXPECT_TRUE(keys->posted().isEmpty());
    h.advance(159ms);
    EXPECT_TRUE(keys->posted().isEmpty());
    h.advance(1ms);
    const quint64 flags = 0x180000;
    const QList<platform::SimulatedKeyEvents::Posted> expected{{{31, true, flags, {}}, app(Assistant::Dived).pid},
                                                               {{31, false, flags, {}}, app(Assistant::Dived).pid}};
    EXPECT_EQ(keys->posted(), expected);
    h.advance(499ms);
    EXPECT_EQ(reader->count(Assistant::Dived), reads);
    h.advance(1ms);
    EXPECT_EQ(reader->count(Assistant::Dived), reads + 1);
}

TEST_F(Opening, NoKeysReachTheProcessWhenDivedQuitBeforeThem)
{
    state().newProjectlessDivedThread();
    settle();
    ASSERT_TRUE(h.desktop->quit(app(Assistant::Dived).pid, true));
    h.advance(160ms);
    EXPECT_TRUE(keys->posted().isEmpty());
}

TEST_F(Opening, TrustLostBeforeTheKeysAsksForTheSystemPromptOnceEver)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        setTrusted(true);
        keys->clear();
        state().newProjectlessDivedThread();
        settle();
        setTrusted(false);
        h.advance(160ms);
        EXPECT_TRUE(keys->posted().isEmpty());
    }
    const auto* simulated = dynamic_cast<const platform::SimulatedAccessibility*>(&state().accessibilityService()->accessibility());
    ASSERT_TRUE(simulated);
    EXPECT_EQ(simulated->promptCount(), 1);
    EXPECT_TRUE(h.runtime->value<bool>(QStringLiteral("Quaymark.accessibilityPermissionPrompted"), false));
}

TEST_F(Opening, ANewChatInADivedSectionWaitsForAccessibilityAndReportsAFailedPress)
{
    setTrusted(false);
    state().newDivedThreadInSection(project(QStringLiteral("Travel"), {}));
    settle();
    EXPECT_EQ(guidanceFor, QStringList{QStringLiteral("New Dived Conversation")});
    EXPECT_TRUE(alertTexts.isEmpty());

    // Granted: the press runs (this desktop's Dived has no such section) and fails with trust.
    setTrusted(true);
    guidanceFor.clear();
    state().newDivedThreadInSection(project(QStringLiteral("Travel"), {}));
    settle();
    h.advance(160ms);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !alertTexts.isEmpty();
    }));
    EXPECT_EQ(alertTexts[1], QStringLiteral("Show the sidebar in ChatGPT and check that the section “Travel” still exists, then try again."));
    EXPECT_TRUE(guidanceFor.isEmpty());
}

TEST_F(Opening, AfterTheGrantTheSectionPressRunsOnceAndNotAtAllWhenDivedQuitMeanwhile)
{
    const auto grantAndResume = [&] {
        setTrusted(true);
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
        settle();
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
        settle();
        h.advance(160ms);
    };
    setTrusted(false);
    state().newDivedThreadInSection(project(QStringLiteral("Travel"), {}));
    settle();
    ASSERT_EQ(guidanceFor, QStringList{QStringLiteral("New Dived Conversation")});
    grantAndResume();
    // This desktop's Dived has no such section: the press that ran fails, once.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !alertTexts.isEmpty();
    }));
    h.advance(1s);
    EXPECT_EQ(alertTexts.size(), 2) << "one alert: one press";

    alertTexts.clear();
    setTrusted(false);
    state().newDivedThreadInSection(project(QStringLiteral("Travel"), {}));
    settle();
    quit(Assistant::Dived);
    grantAndResume();
    h.advance(1s);
    EXPECT_TRUE(alertTexts.isEmpty()) << "Dived is gone: nothing runs";
    EXPECT_FALSE(flow->pendingRequest()) << "the request is over";
}

TEST_F(Opening, ADSHActionOpensDSHFirstAndShowsTheGuidanceAgainWhenItFailsForWantOfTrust)
{
    activate(101);
    const int reads = reader->count(Assistant::DSH);
    state().openDSHSession(conversation(QStringLiteral("s"), QStringLiteral("Some session")));
    settle();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("dsh://open"))});
    EXPECT_EQ(frontmost(), app(Assistant::DSH).pid);
    EXPECT_TRUE(guidanceFor.isEmpty()) << "granted: the action runs";
    setTrusted(false);
    h.advance(120ms);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !guidanceFor.isEmpty();
    }));
    EXPECT_EQ(guidanceFor, QStringList{QStringLiteral("Open DeepSeek Harness Conversation")});
    h.advance(1s);
    EXPECT_EQ(reader->count(Assistant::DSH), reads) << "no refresh after a failure";
    EXPECT_TRUE(alertTexts.isEmpty());
}

} // namespace
