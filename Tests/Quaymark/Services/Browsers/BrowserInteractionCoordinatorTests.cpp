#include "Services/Browsers/BrowserInteractionCoordinator.hpp"

#include "Platform/System/InMemorySystemLog.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

using namespace quaymark;
using namespace desktopbuilder;

namespace interaction_coordinator_tests {

constexpr qint32 browserPid = 610;
constexpr qint32 otherBrowserPid = 620;
using R = BrowserInteractionResult;
using C = BrowserInteractionCommand;

// Records what the coordinator asks; a gate can hold commands of one process until released.
class FakeBackend final : public AccessibilityBrowserInteracting {
public:
    std::atomic<bool> bringsForward{true};
    std::atomic<bool> restoresFocus{true};
    R commandResult = R::success;
    std::function<void()> whileBringingForward;

    BrowserInteractionResult perform(BrowserInteractionCommand command, qint32 ownerPID) override
    {
        std::unique_lock lock(m_mutex);
        m_log << QString("perform %1 %2").arg(toString(command)).arg(ownerPID);
        ++m_running[ownerPID];
        m_maxRunning = std::max(m_maxRunning, m_running[ownerPID]);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held.contains(ownerPID); });
        --m_running[ownerPID];
        return commandResult;
    }
    bool restoreKeyboardFocus(const AccessibilityBrowserTabTarget& target) override
    {
        note(QString("restore %1").arg(target.tab.ownerPID));
        return restoresFocus;
    }
    bool bringTabForward(const AccessibilityBrowserTabTarget& target, bool requiresStableIdentity) override
    {
        note(QString("tab %1 stable=%2").arg(target.tab.title).arg(requiresStableIdentity));
        if (whileBringingForward)
            whileBringingForward();
        return bringsForward;
    }
    bool bringWindowForward(const AccessibilityBrowserWindowTarget& target) override
    {
        note(QString("window %1").arg(target.window.id));
        return bringsForward;
    }

    void hold(qint32 pid)
    {
        std::lock_guard lock(m_mutex);
        m_held.insert(pid);
    }
    void release(qint32 pid)
    {
        std::lock_guard lock(m_mutex);
        m_held.remove(pid);
        m_changed.notify_all();
    }
    // Waits (bounded) until a command of the process is being performed.
    bool waitUntilRunning(qint32 pid)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_running.value(pid) > 0; });
    }
    QStringList log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    int maxRunningPerProcess() const
    {
        std::lock_guard lock(m_mutex);
        return m_maxRunning;
    }

private:
    void note(const QString& line)
    {
        std::lock_guard lock(m_mutex);
        m_log << line;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QSet<qint32> m_held;
    QHash<qint32, int> m_running;
    int m_maxRunning = 0;
    QStringList m_log;
};

class InteractionCoordinator : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        state.applications = {app(browserPid, "com.example.Browser", "Browser"),
                              app(otherBrowserPid, "com.example.Other", "Other")};
        desktop = make(state);
        platform = desktop->platform();
        backend = std::make_shared<FakeBackend>();
        systemLog = std::make_shared<InMemorySystemLog>();
        BrowserInteractionCoordinator::Dependencies deps;
        deps.backend = backend;
        deps.workspace = platform.workspace;
        deps.isTrusted = [this] { return trusted.load(); };
        deps.isProcessCurrent = [this](const BrowserInteractionProcessIdentity&) { return current.load(); };
        deps.systemLog = systemLog;
        deps.clock = &clock;
        coordinator = std::make_unique<BrowserInteractionCoordinator>(std::move(deps));
    }

    static AccessibilityBrowserTabTarget tabTarget(qint32 pid, const QString& title = "Docs")
    {
        AccessibilityBrowserTabTarget target;
        target.tab.ownerPID = pid;
        target.tab.windowID = 7;
        target.tab.title = title;
        target.process.pid = pid;
        return target;
    }
    static AccessibilityBrowserWindowTarget windowTarget(qint32 pid)
    {
        AccessibilityBrowserWindowTarget target;
        target.window.id = 7;
        target.window.ownerPID = pid;
        target.process.pid = pid;
        return target;
    }
    QStringList failureLines() const
    {
        QStringList lines;
        for (const auto& line : systemLog->lines()) {
            if (line.category == "BrowserInteraction")
                lines << line.message;
        }
        return lines;
    }

    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<FakeBackend> backend;
    std::shared_ptr<InMemorySystemLog> systemLog;
    std::atomic<bool> trusted{true};
    std::atomic<bool> current{true};
    std::unique_ptr<BrowserInteractionCoordinator> coordinator;
};

TEST_F(InteractionCoordinator, PerformRoutesEachStepAndStopsAtTheFirstFailure)
{
    struct Case {
        const char* name;
        bool trusted = true;
        bool current = true;
        qint32 pid = browserPid;
        bool bringsForward = true;
        bool continuesAfterForward = true;
        C command = C::back;
        R backendResult = R::success;
        R expected;
        QStringList calls;
        bool logged;
    };
    const QString p = QString::number(browserPid);
    const Case cases[] = {
        {"no trust", false, true, browserPid, true, true, C::back, R::success, R::permissionRequired, {}, false},
        {"relaunched browser", true, false, browserPid, true, true, C::back, R::success, R::browserUnavailable, {}, true},
        {"process gone", true, true, 4242, true, true, C::back, R::success, R::targetStale, {}, true},
        {"tab does not come forward", true, true, browserPid, false, true, C::back, R::success, R::targetStale,
         {"tab Docs stable=1"}, true},
        {"cancelled while coming forward", true, true, browserPid, true, false, C::back, R::success, R::cancelled,
         {"tab Docs stable=1"}, false},
        {"back restores focus", true, true, browserPid, true, true, C::back, R::success, R::success,
         {"tab Docs stable=1", "perform back " + p, "restore " + p}, false},
        {"close does not restore focus", true, true, browserPid, true, true, C::closeTab, R::success, R::success,
         {"tab Docs stable=1", "perform closeTab " + p}, false},
        {"duplicated item", true, true, browserPid, true, true, C::reopenClosed, R::commandUnavailable,
         R::commandUnavailable, {"tab Docs stable=1", "perform reopenClosed " + p}, true},
    };
    for (const auto& c : cases) {
        SetUp();
        trusted = c.trusted;
        current = c.current;
        backend->bringsForward = c.bringsForward;
        backend->commandResult = c.backendResult;
        backend->restoresFocus = false; // a failed focus restore never changes the result
        bool keepGoing = true;
        backend->whileBringingForward = [&] { keepGoing = c.continuesAfterForward; };
        auto target = tabTarget(c.pid);
        const R result = QCoro::waitFor(coordinator->perform(c.command, target, true, [&] { return keepGoing; }));
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(backend->log(), c.calls) << c.name;
        const auto lines = failureLines();
        EXPECT_EQ(lines.size(), c.logged ? 1 : 0) << c.name;
        if (c.logged && !lines.isEmpty()) {
            EXPECT_TRUE(lines.first().startsWith(QString("Browser command failed pid=%1 result=%2 userInitiated=true elapsed=")
                                                     .arg(c.pid)
                                                     .arg(toString(c.expected))))
                << qPrintable(lines.first());
            EXPECT_TRUE(lines.first().endsWith(" seconds")) << qPrintable(lines.first());
        }
    }
}

TEST_F(InteractionCoordinator, SelectTabBringsTheTabForwardWithoutACommand)
{
    EXPECT_EQ(QCoro::waitFor(coordinator->selectTab(tabTarget(browserPid), false, [] { return true; })), R::success);
    EXPECT_EQ(backend->log(), QStringList{"tab Docs stable=0"});
    // The browser is brought to the front first.
    EXPECT_EQ(desktop->frontmostPid(), browserPid);
    backend->bringsForward = false;
    EXPECT_EQ(QCoro::waitFor(coordinator->selectTab(tabTarget(browserPid), false, [] { return true; })), R::targetStale);
    ASSERT_EQ(failureLines().size(), 1);
    EXPECT_TRUE(failureLines().first().contains("userInitiated=false"));
}

TEST_F(InteractionCoordinator, WindowCommandsAreOnlyNewTabAndReopen)
{
    for (const C command : {C::back, C::forward, C::closeTab}) {
        const R result = QCoro::waitFor(
            coordinator->performWindowCommand(command, windowTarget(browserPid), true, [] { return false; }));
        EXPECT_EQ(result, R::commandUnavailable) << qPrintable(toString(command));
    }
    EXPECT_TRUE(backend->log().isEmpty());
    const QString p = QString::number(browserPid);
    EXPECT_EQ(QCoro::waitFor(coordinator->performWindowCommand(C::newTab, windowTarget(browserPid), true, [] { return true; })),
              R::success);
    // No focus restoring after a window command.
    EXPECT_EQ(backend->log(), (QStringList{"window 7", "perform newTab " + p}));
}

TEST_F(InteractionCoordinator, OneProcessRunsInOrderWhileProcessesOverlap)
{
    backend->hold(browserPid);
    auto first = coordinator->perform(C::back, tabTarget(browserPid, "First"), true, [] { return true; });
    auto second = coordinator->perform(C::forward, tabTarget(browserPid, "Second"), true, [] { return true; });
    ASSERT_TRUE(backend->waitUntilRunning(browserPid));
    // The other browser is served while the first one is still busy.
    backend->hold(otherBrowserPid);
    auto other = coordinator->perform(C::closeTab, tabTarget(otherBrowserPid, "Other"), true, [] { return true; });
    EXPECT_TRUE(backend->waitUntilRunning(otherBrowserPid));
    EXPECT_FALSE(backend->log().contains("tab Second stable=1"));
    backend->release(browserPid);
    backend->release(otherBrowserPid);
    EXPECT_EQ(QCoro::waitFor(std::move(first)), R::success);
    EXPECT_EQ(QCoro::waitFor(std::move(second)), R::success);
    EXPECT_EQ(QCoro::waitFor(std::move(other)), R::success);
    EXPECT_EQ(backend->maxRunningPerProcess(), 1);
    QStringList ofFirstBrowser;
    for (const auto& line : backend->log()) {
        if (!line.contains("Other") && !line.endsWith(QString::number(otherBrowserPid)))
            ofFirstBrowser << line;
    }
    const QString p = QString::number(browserPid);
    EXPECT_EQ(ofFirstBrowser, (QStringList{"tab First stable=1", "perform back " + p, "restore " + p, "tab Second stable=1",
                                           "perform forward " + p, "restore " + p}));
    EXPECT_EQ(coordinator->registry().count(), 2);
}

TEST_F(InteractionCoordinator, RequestOfAnOlderGenerationIsDropped)
{
    std::atomic<quint64> generation{1};
    const auto isCurrent = [&generation](quint64 made) { return [&generation, made] { return generation == made; }; };
    backend->hold(browserPid);
    auto busy = coordinator->perform(C::back, tabTarget(browserPid, "Busy"), true, isCurrent(1));
    ASSERT_TRUE(backend->waitUntilRunning(browserPid));
    auto stale = coordinator->perform(C::closeTab, tabTarget(browserPid, "Stale"), true, isCurrent(1));
    generation = 2; // the user moved on before the queued close could run
    auto fresh = coordinator->perform(C::newTab, tabTarget(browserPid, "Fresh"), true, isCurrent(2));
    backend->release(browserPid);
    EXPECT_EQ(QCoro::waitFor(std::move(busy)), R::success);
    EXPECT_EQ(QCoro::waitFor(std::move(stale)), R::cancelled);
    EXPECT_EQ(QCoro::waitFor(std::move(fresh)), R::success);
    const auto log = backend->log();
    EXPECT_FALSE(log.contains("tab Stale stable=1"));
    EXPECT_FALSE(log.contains(QString("perform closeTab %1").arg(browserPid)));
    EXPECT_TRUE(log.contains(QString("perform newTab %1").arg(browserPid)));
    EXPECT_TRUE(failureLines().isEmpty());
}

TEST_F(InteractionCoordinator, SerializedRunsOnTheProcessExecutorWithoutTrust)
{
    trusted = false;
    backend->hold(browserPid);
    auto command = coordinator->performWindowCommand(C::newTab, windowTarget(browserPid), true, [] { return true; });
    EXPECT_EQ(QCoro::waitFor(std::move(command)), R::permissionRequired);
    trusted = true;
    auto held = coordinator->perform(C::back, tabTarget(browserPid), true, [] { return true; });
    ASSERT_TRUE(backend->waitUntilRunning(browserPid));
    std::atomic<bool> ran{false};
    QFuture<int> action = coordinator->serializedFuture(browserPid, [&] {
        ran = true;
        return 5;
    });
    EXPECT_FALSE(ran.load());
    backend->release(browserPid);
    EXPECT_EQ(action.result(), 5);
    EXPECT_EQ(QCoro::waitFor(std::move(held)), R::success);
}

TEST(AccessibilityBrowserBackendTest, TranslatesTheMenuResultAndPostsTheShortcutOnlyWhenNoItemWasPressable)
{
    using E = BrowserNativeCommandExecutionResult;
    struct Case {
        E executed;
        bool posts;
        R expected;
    };
    const Case cases[] = {
        {E::itemPressed, false, R::success},           {E::itemNotFound, true, R::success},
        {E::deadlinePassed, true, R::success},         {E::itemDisabled, false, R::commandDisabled},
        {E::itemAmbiguous, false, R::commandUnavailable}, {E::pressFailed, false, R::invocationFailed},
        {E::notTrusted, false, R::permissionRequired}, {E::processGone, false, R::browserUnavailable},
        {E::pressTimedOut, false, R::timedOut},
    };
    for (const auto& c : cases) {
        for (const bool postWorks : {true, false}) {
            bool posted = false;
            const R result = AccessibilityBrowserBackend::translate(c.executed, [&] {
                posted = true;
                return postWorks;
            });
            EXPECT_EQ(posted, c.posts) << qPrintable(toString(c.executed));
            const R expected = c.posts && !postWorks ? R::invocationFailed : c.expected;
            EXPECT_EQ(result, expected) << qPrintable(toString(c.executed));
        }
    }
}

TEST(BrowserShortcutPosterTest, PostsTheCommandKeyToTheProcessOnly)
{
    auto desktop = make(trustedState());
    auto keys = desktop->platform().keyEvents;
    const BrowserShortcutPoster poster(keys);
    ASSERT_TRUE(poster.post(C::reopenClosed, browserPid));
    ASSERT_TRUE(poster.post(C::back, browserPid));
    const auto posted = desktop->keyEvents().posted();
    ASSERT_EQ(posted.size(), 4);
    EXPECT_EQ(posted[0].event, (KeyEvent{17, true, 0x120000, {}}));
    EXPECT_EQ(posted[1].event, (KeyEvent{17, false, 0x120000, {}}));
    EXPECT_EQ(posted[2].event, (KeyEvent{33, true, 0x100000, {}}));
    for (const auto& event : posted)
        EXPECT_EQ(event.targetPid, std::optional<qint32>(browserPid));
    EXPECT_FALSE(BrowserShortcutPoster(nullptr).post(C::back, browserPid));
}

} // namespace interaction_coordinator_tests
