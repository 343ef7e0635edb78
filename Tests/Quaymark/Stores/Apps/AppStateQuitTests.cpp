#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Apps/NewWindowCommandService.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

// Quitting, force-quitting and relaunching on the simulated desktop: the force-quit offer after
// the re-check, the tokens that keep older re-checks silent, the saved-state passes and the
// relaunch arguments.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

constexpr qint32 quitFinderPID = 101;
constexpr qint32 quitQuickPID = 201;
constexpr qint32 quitStubbornPID = 202;
constexpr qint32 quitSlowPID = 203;
constexpr qint32 quitChromePID = 204;
constexpr qint32 quitChromeLikePID = 205;

platform::SimulatedApplication quitApp(qint32 pid, const QString& bundleIdentifier, const QString& name)
{
    platform::SimulatedApplication app;
    app.info.pid = pid;
    app.info.bundleIdentifier = bundleIdentifier;
    app.info.name = name;
    app.info.bundlePath = QStringLiteral("/Applications/%1.app").arg(name);
    app.info.activationPolicy = platform::ActivationPolicy::Regular;
    app.info.launchDate = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    app.isRunning = true;
    return app;
}

std::shared_ptr<platform::SimulatedDesktop> quitDesktop()
{
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    state.applications.append(quitApp(quitFinderPID, QStringLiteral("com.apple.finder"), QStringLiteral("Finder")));
    state.applications.append(quitApp(quitQuickPID, QStringLiteral("com.example.Quick"), QStringLiteral("Quick")));
    platform::SimulatedApplication stubborn = quitApp(quitStubbornPID, QStringLiteral("com.example.Stubborn"), QStringLiteral("Stubborn"));
    stubborn.refusesToQuit = true;
    state.applications.append(stubborn);
    platform::SimulatedApplication slow = quitApp(quitSlowPID, QStringLiteral("com.example.Slow"), QStringLiteral("Slow"));
    slow.quitDelay = Duration(500);
    state.applications.append(slow);
    state.applications.append(quitApp(quitChromePID, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")));
    state.applications.append(quitApp(quitChromeLikePID, QStringLiteral("com.google.chrome"), QStringLiteral("Chrome Lookalike")));
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    for (const qint32 pid : {quitFinderPID, quitQuickPID, quitStubbornPID, quitSlowPID, quitChromePID, quitChromeLikePID}) {
        platform::SimulatedWindow window;
        window.ownerPid = pid;
        window.title = QStringLiteral("Window");
        window.bounds = QRectF(100, 100, 600, 400);
        desktop->openWindow(window);
    }
    return desktop;
}

// The desktop's workspace, except that a force terminate of the chosen processes is taken and
// then ignored, as by a process stuck in the kernel.
class ForceQuitSurvivingWorkspace final : public platform::Workspace {
public:
    explicit ForceQuitSurvivingWorkspace(std::shared_ptr<platform::Workspace> inner) : m_inner(std::move(inner))
    {
        for (const auto signal : {&Workspace::applicationLaunched, &Workspace::applicationTerminated, &Workspace::applicationActivated,
                                  &Workspace::applicationDeactivated, &Workspace::applicationHidden, &Workspace::applicationUnhidden})
            connect(m_inner.get(), signal, this, signal);
    }
    QSet<qint32> survivors;

    QList<platform::RunningApplication> runningApplications() const override { return m_inner->runningApplications(); }
    std::optional<platform::RunningApplication> application(qint32 pid) const override { return m_inner->application(pid); }
    std::optional<platform::RunningApplication> frontmostApplication() const override { return m_inner->frontmostApplication(); }
    bool activate(qint32 pid, platform::ActivationOption options) override { return m_inner->activate(pid, options); }
    bool hide(qint32 pid) override { return m_inner->hide(pid); }
    bool unhide(qint32 pid) override { return m_inner->unhide(pid); }
    bool terminate(qint32 pid) override { return m_inner->terminate(pid); }
    bool forceTerminate(qint32 pid) override { return survivors.contains(pid) || m_inner->forceTerminate(pid); }
    std::optional<QString> applicationPath(const QString& bundleIdentifier) const override
    {
        return m_inner->applicationPath(bundleIdentifier);
    }
    QCoro::Task<std::expected<platform::RunningApplication, platform::WorkspaceError>>
    openApplication(QString bundlePath, platform::OpenConfiguration configuration) override
    {
        return m_inner->openApplication(std::move(bundlePath), std::move(configuration));
    }
    QCoro::Task<std::expected<void, platform::WorkspaceError>> openUrl(QUrl url, QString applicationPath) override
    {
        return m_inner->openUrl(std::move(url), std::move(applicationPath));
    }
    QImage icon(const QString& path) const override { return m_inner->icon(path); }

private:
    std::shared_ptr<platform::Workspace> m_inner;
};

struct QuitFixture : ::testing::Test {
    Harness h{quitDesktop()};
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    std::shared_ptr<ForceQuitSurvivingWorkspace> surviving; // what the running-apps service ends processes through
    QStringList blockedFeatures;

    QString savedStateRoot() const { return h.folder.filePath(QStringLiteral("Saved Application State")); }

    void SetUp() override
    {
        h.desktop->setScheduler(&h.scheduler);
        const platform::Platform served = h.desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h.scheduler,
            [this](const PermissionActionRequest& r) { blockedFeatures.append(r.featureName); }});
        h.beforeCreate = [this, served](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            // The saved-state folder of the test's own.
            auto windows = std::make_shared<WindowListService>(WindowListService::Dependencies{
                served.windowServer, served.workspace, env.accessibilityService, &h.scheduler.clock()});
            surviving = std::make_shared<ForceQuitSurvivingWorkspace>(served.workspace);
            RunningAppsService::Dependencies running{surviving, windows, AppState::ownBundleIdentifier(),
                                                     env.accessibilityService, h.runtime.get()};
            running.newWindowCommand = std::make_shared<NewWindowCommandService>(NewWindowCommandService::Dependencies{
                served.accessibility, served.workspace, served.keyEvents, &h.scheduler.clock()});
            running.openCommand = served.openCommand;
            running.scriptRunner = served.scriptRunner;
            running.scheduler = &h.scheduler;
            running.savedApplicationStateDirectory = savedStateRoot();
            env.runningAppsService = std::make_shared<RunningAppsService>(std::move(running));
        };
        h.create();
        state().loadInitialRunningApps();
    }

    AppState& state() { return *h.state; }
    RunningAppInfo entry(const QString& bundleIdentifier)
    {
        for (const RunningAppInfo& app : state().runningApps())
            if (app.bundleIdentifier == bundleIdentifier)
                return app;
        ADD_FAILURE() << qPrintable(bundleIdentifier) << " is not listed";
        return {};
    }
    bool runs(const QString& bundleIdentifier) const
    {
        const auto* app = h.desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning;
    }
    bool offered(const RunningAppInfo& app) { return state().forceQuitRequestedAppIDs().contains(app.id); }
    bool hasToken(const RunningAppInfo& app) { return state().programAccessValues().forceQuitRequestTokens.contains(app.id); }
    void makeSavedState(const QString& bundleIdentifier)
    {
        const QString folder = savedStateRoot() + QLatin1Char('/') + bundleIdentifier + QStringLiteral(".savedState");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/windows.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bool hasSavedState(const QString& bundleIdentifier) const
    {
        return QFileInfo::exists(savedStateRoot() + QLatin1Char('/') + bundleIdentifier + QStringLiteral(".savedState"));
    }
    void enableAutoQuit()
    {
        state().setAutoQuitEnabled(true);
        state().setDefaultAutoQuitChoice(AutoQuitChoice::tenMinutes);
        state().syncAutoQuitTimers(state().runningApps(), std::nullopt);
    }
};

} // namespace

TEST_F(QuitFixture, TheReCheckOffersAForceQuitOnlyToAnApplicationThatStillRuns)
{
    const struct {
        const char* bundle;
        bool runsAfterReCheck;
        bool offered;
    } cases[] = {
        {"com.example.Quick", false, false},  // ends at once
        {"com.example.Slow", true, true},     // ends 500 ms after the request: still there at 320 ms
        {"com.example.Stubborn", true, true}, // ignores the request
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const RunningAppInfo app = entry(QString::fromLatin1(c.bundle));
        state().quit(app);
        EXPECT_TRUE(hasToken(app) || !c.runsAfterReCheck);
        h.advance(AppState::quitRecheckDelay - Duration(1));
        EXPECT_FALSE(offered(app)) << "nothing is offered before the re-check";
        h.advance(Duration(1));
        EXPECT_EQ(runs(QString::fromLatin1(c.bundle)), c.runsAfterReCheck);
        EXPECT_EQ(offered(app), c.offered);
        EXPECT_EQ(hasToken(app), c.offered) << "an ended application's token goes with the re-check";
    }
}

TEST_F(QuitFixture, OnlyTheNewestQuitsReCheckCounts)
{
    const RunningAppInfo app = entry(QStringLiteral("com.example.Stubborn"));
    state().quit(app);
    h.advance(100ms);
    state().quit(app);
    h.advance(220ms); // the first re-check is due and finds a newer token
    EXPECT_FALSE(offered(app));
    h.advance(100ms);
    EXPECT_TRUE(offered(app)) << "the second re-check is effective";

    // A further quit while the offer shows takes it away until its own re-check.
    state().quit(app);
    EXPECT_FALSE(offered(app));
    h.advance(AppState::quitRecheckDelay);
    EXPECT_TRUE(offered(app));
}

TEST_F(QuitFixture, AForceQuitBeforeTheReCheckLeavesTheReCheckNothingToDo)
{
    const RunningAppInfo app = entry(QStringLiteral("com.example.Stubborn"));
    state().quit(app);
    h.advance(100ms);
    state().forceQuit(app);
    EXPECT_FALSE(hasToken(app));
    EXPECT_FALSE(runs(QStringLiteral("com.example.Stubborn")));
    h.advance(AppState::quitRecheckDelay);
    EXPECT_FALSE(offered(app));
    EXPECT_FALSE(hasToken(app));
}

TEST_F(QuitFixture, TheOfferedForceQuitEndsTheApplication)
{
    const RunningAppInfo app = entry(QStringLiteral("com.example.Stubborn"));
    state().quit(app);
    h.advance(AppState::quitRecheckDelay);
    ASSERT_TRUE(offered(app));
    state().forceQuit(app);
    EXPECT_FALSE(offered(app));
    EXPECT_FALSE(runs(QStringLiteral("com.example.Stubborn")));
}

TEST_F(QuitFixture, AForceQuitTheProcessOutlivesIsRecordedUntilTheApplicationIsGone)
{
    surviving->survivors.insert(quitStubbornPID);
    const RunningAppInfo app = entry(QStringLiteral("com.example.Stubborn"));
    state().quit(app);
    h.advance(AppState::quitRecheckDelay);
    ASSERT_TRUE(offered(app));
    state().forceQuit(app);
    ASSERT_TRUE(runs(QStringLiteral("com.example.Stubborn")));
    EXPECT_TRUE(offered(app)) << "the control offers Force Quit again";
    EXPECT_TRUE(hasToken(app));
    // A running-app refresh while it still runs keeps the request; once it is gone, it goes.
    state().pruneForceQuitRequests(state().runningApps());
    EXPECT_TRUE(offered(app));
    ASSERT_TRUE(h.desktop->quit(quitStubbornPID, true));
    RunningAppInfo gone = app;
    gone.isRunning = false;
    state().pruneForceQuitRequests({gone});
    EXPECT_FALSE(offered(app));
    EXPECT_FALSE(hasToken(app));
}

TEST_F(QuitFixture, QuittingForgetsTheCountdownButNotForAnApplicationThatIsNotRunning)
{
    enableAutoQuit();
    const RunningAppInfo quick = entry(QStringLiteral("com.example.Quick"));
    const RunningAppInfo slow = entry(QStringLiteral("com.example.Slow"));
    ASSERT_TRUE(state().autoQuitStartedAtByAppKey().contains(QStringLiteral("bundle:com.example.Quick")));
    ASSERT_TRUE(state().autoQuitStartedAtByAppKey().contains(QStringLiteral("bundle:com.example.Slow")));

    RunningAppInfo stopped = slow;
    stopped.isRunning = false;
    state().quit(stopped);
    EXPECT_TRUE(state().autoQuitStartedAtByAppKey().contains(QStringLiteral("bundle:com.example.Slow")))
        << "a quit of an application that is not running does nothing";
    EXPECT_FALSE(hasToken(slow));

    state().quit(quick);
    EXPECT_FALSE(state().autoQuitStartedAtByAppKey().contains(QStringLiteral("bundle:com.example.Quick")));
    state().forceQuit(slow);
    EXPECT_FALSE(state().autoQuitStartedAtByAppKey().contains(QStringLiteral("bundle:com.example.Slow")));
}

TEST_F(QuitFixture, AForceQuitOfAnApplicationThatIsNotRunningStillWithdrawsTheOffer)
{
    const RunningAppInfo app = entry(QStringLiteral("com.example.Stubborn"));
    state().quit(app);
    h.advance(AppState::quitRecheckDelay);
    ASSERT_TRUE(offered(app));
    RunningAppInfo stale = app;
    stale.isRunning = false;
    state().forceQuit(stale);
    EXPECT_FALSE(offered(app));
    EXPECT_FALSE(hasToken(app));
    EXPECT_TRUE(runs(QStringLiteral("com.example.Stubborn"))) << "nothing is sent to it";
}

TEST_F(QuitFixture, ForceQuitWipesTheSavedStateAgainWhileTheProcessDies)
{
    makeSavedState(QStringLiteral("com.example.Stubborn"));
    makeSavedState(QStringLiteral("com.example.Quick"));
    const RunningAppInfo app = entry(QStringLiteral("com.example.Stubborn"));
    state().forceQuit(app);
    EXPECT_FALSE(hasSavedState(QStringLiteral("com.example.Stubborn"))) << "deleted before the process is ended";

    // The dying process writes it again before each pass: every pass deletes it, at 0.2, 1.0 and 2.6 s.
    const struct {
        Duration at;
        bool goneAfter;
    } passes[] = {{Duration(200), true}, {Duration(1000), true}, {Duration(2600), true}};
    Duration now(0);
    for (const auto& pass : passes) {
        makeSavedState(QStringLiteral("com.example.Stubborn"));
        h.advance(pass.at - now - Duration(1));
        EXPECT_TRUE(hasSavedState(QStringLiteral("com.example.Stubborn"))) << "not before " << pass.at.count() << " ms";
        h.advance(Duration(1));
        EXPECT_EQ(!hasSavedState(QStringLiteral("com.example.Stubborn")), pass.goneAfter) << "at " << pass.at.count() << " ms";
        now = pass.at;
    }
    makeSavedState(QStringLiteral("com.example.Stubborn"));
    h.advance(10s);
    EXPECT_TRUE(hasSavedState(QStringLiteral("com.example.Stubborn"))) << "three passes, no more";
    EXPECT_TRUE(hasSavedState(QStringLiteral("com.example.Quick"))) << "another application's state stays";
    EXPECT_FALSE(runs(QStringLiteral("com.example.Stubborn")));
}

TEST_F(QuitFixture, ForceQuitNeverDeletesOutsideTheSavedStateFolder)
{
    // An identifier that would climb out of the folder names no folder at all.
    const QString outside = h.folder.filePath(QStringLiteral("victim.savedState"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(savedStateRoot()));
    RunningAppInfo climbing = entry(QStringLiteral("com.example.Stubborn"));
    climbing.bundleIdentifier = QStringLiteral("../victim");
    state().forceQuit(climbing);
    h.advance(3s);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(QuitFixture, FinderQuitsThroughItsAutomationPermissionWithoutAToken)
{
    h.desktop->setAutomationPermission(QStringLiteral("com.apple.finder"), platform::PermissionStatus::Denied);
    const RunningAppInfo finder = entry(QStringLiteral("com.apple.finder"));
    state().quit(finder);
    h.advance(Duration(0));
    EXPECT_FALSE(hasToken(finder));
    ASSERT_TRUE(flow->pendingRequest().has_value());
    EXPECT_EQ(flow->pendingRequest()->featureName, QStringLiteral("Quit Finder"));
    EXPECT_EQ(flow->pendingRequest()->resumePolicy, PermissionResumePolicy::manualRetry);
    EXPECT_EQ(h.desktop->windowsOf(quitFinderPID).size(), 1) << "nothing happens before the permission";

    state().forceQuit(finder);
    h.advance(Duration(0));
    ASSERT_TRUE(flow->pendingRequest().has_value());
    EXPECT_EQ(flow->pendingRequest()->featureName, QStringLiteral("Force Quit Finder"));

    // Granted: quitting Finder closes its windows and leaves it running.
    h.desktop->setAutomationPermission(QStringLiteral("com.apple.finder"), platform::PermissionStatus::Allowed);
    state().quit(finder);
    h.advance(1s);
    EXPECT_TRUE(h.desktop->windowsOf(quitFinderPID).isEmpty());
    EXPECT_TRUE(runs(QStringLiteral("com.apple.finder")));
    h.advance(AppState::quitRecheckDelay);
    EXPECT_FALSE(offered(finder));
}

TEST_F(QuitFixture, OnlyChromeRelaunchesWithItsLastSession)
{
    const struct {
        const char* bundle;
        QStringList arguments;
        Duration secondRefresh;
    } cases[] = {
        {"com.google.Chrome", {QStringLiteral("--restore-last-session")}, AppState::chromeRelaunchRefreshDelay},
        {"com.google.chrome", {}, AppState::relaunchRefreshDelay}, // differs in case only
        {"com.example.Quick", {}, AppState::relaunchRefreshDelay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const QString bundle = QString::fromLatin1(c.bundle);
        const RunningAppInfo app = entry(bundle);
        const qint32 oldPID = app.pid;
        state().relaunch(app);
        // Its refreshes: one at once, one after the delay of its kind.
        h.advance(c.secondRefresh - Duration(1));
        const int before = state().runningAppsValues().rebuildCount;
        h.advance(Duration(1));
        EXPECT_GT(state().runningAppsValues().rebuildCount, before);
        const auto* relaunched = h.desktop->installedApplication(bundle);
        ASSERT_NE(relaunched, nullptr);
        EXPECT_TRUE(relaunched->isRunning);
        EXPECT_NE(relaunched->info.pid, oldPID) << "a new process";
        const auto& opened = h.desktop->workspace().lastOpenConfiguration();
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->arguments, c.arguments);
    }
}
