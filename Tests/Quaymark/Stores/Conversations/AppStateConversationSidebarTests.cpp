#include "ConversationsFixture.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <gtest/gtest.h>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

using Sidebars = ConversationsFixture;

TEST_F(Sidebars, AHiddenPanelStartsNothingUnlessForced)
{
    for (const Assistant a : allAssistants()) {
        SCOPED_TRACE(assistantName(a));
        h.panel->shown = false;
        reader->changed.insert(bundle(a));
        refresh(a);
        EXPECT_EQ(reader->count(a), 0) << "not even for reported changes";
        refresh(a, true);
        EXPECT_EQ(reader->count(a), 1);
    }
}

TEST_F(Sidebars, ANonForcedRefreshWaitsForTheIntervalOfItsData)
{
    struct Case {
        const char* name;
        bool changed;
        bool watched;
        Duration wait;
        bool startsAgain;
    };
    const Case cases[] = {
        {"unwatched, 1 s", false, false, 1s, false},
        {"unwatched, 3 s", false, false, 3s, true},
        {"watched, 3 s", false, true, 3s, false},
        {"watched, 29 s", false, true, 29s, false},
        {"watched, 30 s", false, true, 30s, true},
        {"changed, 1.9 s", true, true, 1900ms, false},
        {"changed, 2 s", true, false, 2s, true},
    };
    // Claude has no in-flight flag, so only the interval holds a second pass back.
    const Assistant a = Assistant::Claude;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.scheduler.advance(31s); // every list due again
        reader->reads.clear();
        refresh(a);
        ASSERT_EQ(reader->count(a), 1);
        reader->of(a).done({});
        if (c.watched)
            reader->watched.insert(bundle(a));
        else
            reader->watched.remove(bundle(a));
        if (c.changed)
            reader->changed.insert(bundle(a));
        h.scheduler.advance(c.wait);
        refresh(a);
        EXPECT_EQ(reader->count(a), c.startsAgain ? 2 : 1);
        EXPECT_FALSE(reader->changed.contains(bundle(a)) && c.startsAgain) << "a start consumes the change mark";
    }
}

TEST_F(Sidebars, APassInFlightHoldsBackTheNextOneExceptForClaudeAndAForcedDivedRefresh)
{
    struct Case {
        Assistant assistant;
        bool force;
        bool secondStarts;
    };
    const Case cases[] = {
        {Assistant::Dived, false, false},    {Assistant::Dived, true, true},      {Assistant::Claude, false, true},
        {Assistant::Claude, true, true},     {Assistant::WorkBuddy, false, false}, {Assistant::WorkBuddy, true, false},
        {Assistant::DSH, false, false},      {Assistant::DSH, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(assistantName(c.assistant)) + (c.force ? " forced" : ""));
        reader->reads.clear();
        h.scheduler.advance(31s);
        refresh(c.assistant);
        ASSERT_EQ(reader->count(c.assistant), 1);
        h.scheduler.advance(3s);
        refresh(c.assistant, c.force);
        ASSERT_EQ(reader->count(c.assistant), c.secondStarts ? 2 : 1);

        // Only the newest pass publishes; an older one that ends late changes nothing.
        const QList<DivedSidebarProjectInfo> older{project(QStringLiteral("older"), {thread(QStringLiteral("o"))})};
        const QList<DivedSidebarProjectInfo> newer{project(QStringLiteral("newer"), {thread(QStringLiteral("n"))})};
        if (c.secondStarts) {
            reader->of(c.assistant, 1).done(newer);
            reader->of(c.assistant, 0).done(older);
            ASSERT_EQ(state().sidebarProjects(c.assistant).size(), 1);
            EXPECT_EQ(state().sidebarProjects(c.assistant).first().id, QStringLiteral("newer"));
        } else {
            reader->of(c.assistant, 0).done(older);
            ASSERT_EQ(state().sidebarProjects(c.assistant).size(), 1);
            EXPECT_EQ(state().sidebarProjects(c.assistant).first().id, QStringLiteral("older"));
            refresh(c.assistant, true);
            EXPECT_EQ(reader->count(c.assistant), 2) << "the flag is cleared by the result";
            reader->of(c.assistant).done({});
        }
    }
}

TEST_F(Sidebars, AnAssistantThatStopsRunningOrLosesAccessIsCleared)
{
    struct Case {
        const char* name;
        BrowserProgramAccessState access;
        qint32 pidOffset;
    };
    const Case cases[] = {
        {"locked", BrowserProgramAccessState::locked, 0},
        {"checking", BrowserProgramAccessState::checking, 0},
        {"needs a restart", BrowserProgramAccessState::needsRestart, 0},
        {"an older process", BrowserProgramAccessState::unlocked, 1},
    };
    for (const Assistant a : allAssistants()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(assistantName(a)) + ", " + c.name);
            setAccess(a, BrowserProgramAccessState::unlocked);
            publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("t"))})});
            ASSERT_FALSE(state().sidebarProjects(a).isEmpty());

            refresh(a, true); // a pass under way when access goes
            const qint64 generation = state().sidebarRefreshGeneration(a);
            setAccess(a, c.access, c.pidOffset);
            refresh(a, true);
            EXPECT_TRUE(state().sidebarProjects(a).isEmpty());
            EXPECT_GT(state().sidebarRefreshGeneration(a), generation);
            reader->of(a).done({project(QStringLiteral("late"), {})});
            EXPECT_TRUE(state().sidebarProjects(a).isEmpty()) << "the pass under way is dropped";
        }
        setAccess(a, BrowserProgramAccessState::unlocked);
    }

    // Not running: an entry that is listed but not running does not count.
    publish(Assistant::WorkBuddy, {project(QStringLiteral("p"), {})});
    QList<RunningAppInfo> apps = state().runningApps();
    for (RunningAppInfo& entry : apps)
        if (entry.bundleIdentifier == bundle(Assistant::WorkBuddy))
            entry.isRunning = false;
    const int reads = reader->count(Assistant::WorkBuddy);
    state().refreshSidebar(Assistant::WorkBuddy, apps, true);
    EXPECT_EQ(reader->count(Assistant::WorkBuddy), reads);
    EXPECT_TRUE(state().sidebarProjects(Assistant::WorkBuddy).isEmpty());
}

// Clearing a list that is already clear publishes nothing, yet still drops the pass under way and
// uses up a viewed title the sampling left for Dived's next list.
TEST_F(Sidebars, ClearingAClearListDropsThePassUnderWayAndUsesUpAViewedTitle)
{
    for (const Assistant a : allAssistants()) {
        SCOPED_TRACE(assistantName(a));
        QList<RunningAppInfo> apps = state().runningApps();
        for (RunningAppInfo& entry : apps)
            if (entry.bundleIdentifier == bundle(a))
                entry.isRunning = false;
        state().refreshSidebar(a, apps, true);
        ASSERT_TRUE(state().sidebarProjects(a).isEmpty());
        int published = 0;
        const auto connection = QObject::connect(&state(), &AppState::sidebarProjectsChanged,
                                                 [&](Assistant changed) { published += changed == a; });
        for (int tick = 0; tick < 3; ++tick) {
            const qint64 generation = state().sidebarRefreshGeneration(a);
            state().refreshSidebar(a, apps, false);
            EXPECT_GT(state().sidebarRefreshGeneration(a), generation) << "tick " << tick;
        }
        EXPECT_EQ(published, 0);
        QObject::disconnect(connection);
    }

    QList<RunningAppInfo> apps = state().runningApps();
    for (RunningAppInfo& entry : apps)
        if (entry.bundleIdentifier == bundle(Assistant::Dived))
            entry.isRunning = false;
    auto& values = const_cast<AppState::ConversationValues&>(state().conversationValues());
    values.divedViewedAtByTitle.insert(QStringLiteral("Viewed while gone"), 5);
    state().refreshSidebar(Assistant::Dived, apps, false);
    EXPECT_TRUE(state().conversationValues().divedViewedAtByTitle.isEmpty());
}

TEST_F(Sidebars, AResultIsPublishedOnlyWhileTheAccessItWasReadUnderHolds)
{
    for (const Assistant a : allAssistants()) {
        SCOPED_TRACE(assistantName(a));
        refresh(a, true);
        // The access is renewed under a new generation while the pass runs.
        setAccess(a, BrowserProgramAccessState::unlocked);
        reader->of(a).done({project(QStringLiteral("p"), {thread(QStringLiteral("t"))})});
        EXPECT_TRUE(state().sidebarProjects(a).isEmpty());
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("t"))})});
        EXPECT_EQ(state().sidebarProjects(a).size(), 1);
    }
}

TEST_F(Sidebars, TheReadersAreGivenTheViewedTimeOfClaudeAndTheLaunchOfDSH)
{
    ASSERT_NO_FATAL_FAILURE(startObserving());
    const QDateTime created = state().conversationValues().claudeLastViewedAt;
    passTime(10s);
    refresh(Assistant::Claude, true);
    EXPECT_EQ(reader->of(Assistant::Claude).inputs.viewedUntil, created) << "Claude is not the active application";

    activate(app(Assistant::Claude).pid);
    ASSERT_EQ(state().activeBundleIdentifier(), bundle(Assistant::Claude));
    passTime(1s);
    refresh(Assistant::Claude, true);
    EXPECT_EQ(reader->of(Assistant::Claude).inputs.viewedUntil, h.scheduler.clock().now());

    // DSH: the launch of the entry's process, else the workspace's record of it.
    const auto process = h.desktop->platform().workspace->application(app(Assistant::DSH).pid);
    ASSERT_TRUE(process && process->launchDate);
    refresh(Assistant::DSH, true);
    EXPECT_EQ(reader->of(Assistant::DSH).inputs.processLaunchDate, process->launchDate);
    EXPECT_FALSE(reader->of(Assistant::Claude).inputs.processLaunchDate);
    reader->of(Assistant::DSH).done({});
    QList<RunningAppInfo> apps = state().runningApps();
    for (RunningAppInfo& entry : apps)
        if (entry.bundleIdentifier == bundle(Assistant::DSH))
            entry.launchDate = std::nullopt;
    state().refreshSidebar(Assistant::DSH, apps, true);
    EXPECT_EQ(reader->of(Assistant::DSH).inputs.processLaunchDate, process->launchDate);
    reader->of(Assistant::DSH).done({});
    const QDateTime own = process->launchDate->addSecs(7);
    for (RunningAppInfo& entry : apps)
        if (entry.bundleIdentifier == bundle(Assistant::DSH))
            entry.launchDate = own;
    state().refreshSidebar(Assistant::DSH, apps, true);
    EXPECT_EQ(reader->of(Assistant::DSH).inputs.processLaunchDate, own);
}

TEST_F(Sidebars, ThePanelsAppearanceMakesEveryListDueAndRefreshesThemOnceIfItStays)
{
    for (const Assistant a : allAssistants())
        publish(a, {});
    reader->reads.clear();
    state().aiConversationPanelDidShow();
    h.advance(200ms);
    EXPECT_TRUE(reader->reads.empty());
    h.advance(50ms);
    ASSERT_EQ(reader->reads.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reader->reads[size_t(i)].assistant, allAssistants()[i]) << "Dived, Claude, WorkBuddy, DSH";
    for (auto& r : reader->reads)
        r.done({});

    reader->reads.clear();
    state().aiConversationPanelDidShow();
    h.panel->shown = false;
    h.advance(300ms);
    EXPECT_TRUE(reader->reads.empty()) << "the panel went before the wait ended";
    state().aiConversationPanelDidHide();
    ASSERT_FALSE(reader->watchRequests.isEmpty());
    EXPECT_TRUE(reader->watchRequests.last().isEmpty()) << "nothing is watched while the panel is away";
}

TEST_F(Sidebars, DivedThreadsAreUnreadByTheirSeenTimesTheBaselineAndTheAppsOwnMarks)
{
    struct Case {
        const char* name;
        double minutesAgo;
        bool running;
        bool markedInApp;
        std::optional<double> seenMinutesAgo;
        bool unread;
    };
    // The baseline lies 60 minutes back.
    const Case cases[] = {
        {"updated after the baseline, never seen", 10, false, false, std::nullopt, true},
        {"updated before the baseline", 90, false, false, std::nullopt, false},
        {"seen after its update", 10, false, false, 5, false},
        {"seen before its update", 10, false, false, 20, true},
        {"running, marked by the app", 10, true, true, std::nullopt, false},
        {"marked by the app, seen later", 90, false, true, 1, true},
    };
    const double now = double(h.scheduler.clock().now().toMSecsSinceEpoch()) / 1000;
    QList<DivedSidebarThreadInfo> threads;
    QHash<QString, double> seen;
    for (const Case& c : cases) {
        DivedSidebarThreadInfo t = thread(QString::fromLatin1(c.name), c.minutesAgo, c.running);
        t.isMarkedUnreadInApp = c.markedInApp;
        threads.append(t);
        if (c.seenMinutesAgo)
            seen.insert(t.id, now - *c.seenMinutesAgo * 60);
    }
    state().saveDivedThreadSeenAt(seen);
    // Created with the baseline of the first run (now); moved back for the table.
    const_cast<AppState::ConversationValues&>(state().conversationValues()).divedReadBaseline = now - 3600;
    publish(Assistant::Dived, {project(QStringLiteral("p"), threads)});
    const QHash<QString, bool> marks = unread(Assistant::Dived);
    for (const Case& c : cases)
        EXPECT_EQ(marks.value(QString::fromLatin1(c.name)), c.unread) << c.name;
}

TEST_F(Sidebars, OpeningADivedThreadMarksEveryListingOfItReadAndKeepsTheNewest500SeenTimes)
{
    QHash<QString, double> seen;
    for (int i = 0; i < AppState::divedThreadSeenAtLimit; ++i)
        seen.insert(QStringLiteral("old-%1").arg(i), 1'000'000 + i);
    state().saveDivedThreadSeenAt(seen);
    ASSERT_EQ(state().conversationValues().divedThreadSeenAt.size(), 500);
    const_cast<AppState::ConversationValues&>(state().conversationValues()).divedReadBaseline = 0;

    DivedSidebarThreadInfo pinned = thread(QStringLiteral("t"), 0.5);
    pinned.isMarkedUnreadInApp = true;
    publish(Assistant::Dived, {DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("pinned"), {pinned}),
                               project(QStringLiteral("p"), {pinned, thread(QStringLiteral("other"), 0.5)})});
    ASSERT_TRUE(unread(Assistant::Dived).value(QStringLiteral("t")));

    h.scheduler.advance(1s);
    state().markDivedThreadSeen(QStringLiteral("t"));
    for (const DivedSidebarProjectInfo& p : state().sidebarProjects(Assistant::Dived))
        for (const DivedSidebarThreadInfo& t : p.threads)
            EXPECT_EQ(t.isUnread, t.id != QLatin1String("t")) << qPrintable(p.id) << " " << qPrintable(t.id);

    const QHash<QString, double> kept = state().conversationValues().divedThreadSeenAt;
    EXPECT_EQ(kept.size(), 500);
    EXPECT_TRUE(kept.contains(QStringLiteral("t")));
    EXPECT_FALSE(kept.contains(QStringLiteral("old-0"))) << "the oldest entry goes";
    EXPECT_TRUE(kept.contains(QStringLiteral("old-1")));
    h.reopenStores();
    const auto stored = h.runtime->value<QHash<QString, double>>(QStringLiteral("Quaymark.divedThreadSeenAt.v1"), {});
    EXPECT_EQ(stored, kept);
}

TEST_F(Sidebars, ASessionOpenedInClaudeShowsReadFor90SecondsUnlessItChangedSince)
{
    DivedSidebarThreadInfo session = thread(QStringLiteral("s"), 1);
    session.isUnread = true;
    DivedSidebarThreadInfo other = thread(QStringLiteral("other"), 1);
    other.isUnread = true;
    publish(Assistant::Claude, {project(QStringLiteral("claude:p"), {session, other})});
    state().openClaudeSession(session);
    EXPECT_EQ(unread(Assistant::Claude), (QHash<QString, bool>{{"s", false}, {"other", true}})) << "read at once";

    // The data has not caught up yet: still read within 90 s, unread again after.
    h.scheduler.advance(89s);
    publish(Assistant::Claude, {project(QStringLiteral("claude:p"), {session, other})});
    EXPECT_FALSE(unread(Assistant::Claude).value(QStringLiteral("s")));
    h.scheduler.advance(1s);
    publish(Assistant::Claude, {project(QStringLiteral("claude:p"), {session, other})});
    EXPECT_TRUE(unread(Assistant::Claude).value(QStringLiteral("s")));

    // A reply that came after the opening stays unread.
    state().openClaudeSession(session);
    h.scheduler.advance(5s);
    DivedSidebarThreadInfo replied = session;
    replied.updatedAt = h.scheduler.clock().now();
    publish(Assistant::Claude, {project(QStringLiteral("claude:p"), {replied})});
    EXPECT_TRUE(unread(Assistant::Claude).value(QStringLiteral("s")));
}

TEST_F(Sidebars, AWorkBuddyOrDSHThreadThatFinishedWhileTheUserWasAwayShowsUnread)
{
    ASSERT_NO_FATAL_FAILURE(startObserving());
    for (const Assistant a : {Assistant::WorkBuddy, Assistant::DSH}) {
        SCOPED_TRACE(assistantName(a));
        // The first refresh after launch only records what runs.
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, true), thread(QStringLiteral("b"), 1, true)})});
        EXPECT_EQ(unread(a), (QHash<QString, bool>{{"a", false}, {"b", false}}));
        passTime(5s);
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, false), thread(QStringLiteral("b"), 1, true)})});
        EXPECT_EQ(unread(a), (QHash<QString, bool>{{"a", true}, {"b", false}})) << "a finished while the user was elsewhere";

        // Being in the assistant during a refresh clears the mark.
        activate(app(a).pid);
        ASSERT_EQ(state().activeBundleIdentifier(), bundle(a));
        passTime(1s);
        publish(a, {project(QStringLiteral("p"), {thread(QStringLiteral("a"), 1, false), thread(QStringLiteral("b"), 1, false)})});
        EXPECT_EQ(unread(a), (QHash<QString, bool>{{"a", false}, {"b", false}})) << "b finished while the user looked";
        activate(101); // Finder
    }
}

TEST_F(Sidebars, OpeningAFinishedDSHSessionShowsItReadAtOnceEvenWhenDSHIsGone)
{
    publish(Assistant::DSH, {project(QStringLiteral("dsh:w"), {thread(QStringLiteral("a"), 1, true)})});
    h.scheduler.advance(5s);
    publish(Assistant::DSH, {project(QStringLiteral("dsh:w"), {thread(QStringLiteral("a"), 1, false)})});
    ASSERT_TRUE(unread(Assistant::DSH).value(QStringLiteral("a")));

    h.desktop->quit(app(Assistant::DSH).pid);
    state().refreshRunningApps(false, false);
    opened.clear();
    state().openDSHSession(thread(QStringLiteral("a")));
    settle();
    EXPECT_FALSE(unread(Assistant::DSH).value(QStringLiteral("a")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("dsh://open"))}) << "only DSH is brought up";
    EXPECT_TRUE(guidanceFor.isEmpty());
}

TEST_F(Sidebars, ASampledWindowTitleMarksTheThreadShownThereRead)
{
    DivedSidebarThreadInfo shown = thread(QStringLiteral("shown"), 10);
    shown.title = QStringLiteral("Plan the release");
    const_cast<AppState::ConversationValues&>(state().conversationValues()).divedReadBaseline = 0;
    publish(Assistant::Dived, {project(QStringLiteral("p"), {shown, thread(QStringLiteral("other"), 10)})});
    ASSERT_EQ(unread(Assistant::Dived), (QHash<QString, bool>{{"shown", true}, {"other", true}}));

    platform::SimulatedWindow window;
    window.ownerPid = app(Assistant::Dived).pid;
    window.title = QStringLiteral("Plan the release");
    window.bounds = QRectF(100, 100, 600, 400);
    const std::optional<quint32> number = h.desktop->openWindow(window);
    ASSERT_TRUE(number);
    h.desktop->activate(window.ownerPid);

    const auto sample = [&] {
        state().sampleDivedViewedThread();
        state().sampleDivedViewedThread(); // one sampling at a time
        EXPECT_TRUE(state().conversationValues().isSamplingDivedViewedThread);
        ASSERT_TRUE(waitUntil([&] { return !state().conversationValues().isSamplingDivedViewedThread; }));
    };
    sample();
    EXPECT_EQ(unread(Assistant::Dived), (QHash<QString, bool>{{"shown", false}, {"other", true}}));
    EXPECT_TRUE(state().conversationValues().divedViewedAtByTitle.isEmpty()) << "used up by the read state";

    // A title no unread thread has waits for the next application of the read state.
    ASSERT_TRUE(h.desktop->retitleWindow(*number, QStringLiteral("Arrives later")));
    sample();
    EXPECT_EQ(unread(Assistant::Dived), (QHash<QString, bool>{{"shown", false}, {"other", true}}));
    EXPECT_TRUE(state().conversationValues().divedViewedAtByTitle.contains(QStringLiteral("Arrives later")));
    DivedSidebarThreadInfo later = thread(QStringLiteral("later"), 1);
    later.title = QStringLiteral("Arrives later");
    h.scheduler.advance(1s);
    publish(Assistant::Dived, {project(QStringLiteral("p"), {shown, thread(QStringLiteral("other"), 10), later})});
    EXPECT_EQ(unread(Assistant::Dived), (QHash<QString, bool>{{"shown", false}, {"other", true}, {"later", false}}));

    // Another application in front: nothing is sampled.
    h.desktop->activate(101);
    state().sampleDivedViewedThread();
    EXPECT_FALSE(state().conversationValues().isSamplingDivedViewedThread);
}

} // namespace
