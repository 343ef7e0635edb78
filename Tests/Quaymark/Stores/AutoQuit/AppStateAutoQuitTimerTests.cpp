#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

// Auto-quit's once-a-second check and the queries the panel and the drawer make of a countdown,
// on the simulated desktop with the manual clock.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

constexpr qint32 timerIdlePID = 301;
constexpr qint32 timerFrontPID = 302;
constexpr qint32 timerMenuPID = 303;
const QString timerIdle = QStringLiteral("com.example.Idle");
const QString timerFront = QStringLiteral("com.example.Front");
const QString timerMenu = QStringLiteral("com.example.Menu");
const QString timerGone = QStringLiteral("com.example.Gone");

platform::SimulatedApplication timerApp(qint32 pid, const QString& bundleIdentifier, const QString& path,
                                        platform::ActivationPolicy policy = platform::ActivationPolicy::Regular)
{
    platform::SimulatedApplication app;
    app.info.pid = pid;
    app.info.bundleIdentifier = bundleIdentifier;
    app.info.name = bundleIdentifier.section(QLatin1Char('.'), -1);
    app.info.bundlePath = path;
    app.info.activationPolicy = policy;
    // Launched when the test's clock starts.
    app.info.launchDate = ManualClock().now();
    app.isRunning = pid != 0;
    return app;
}

std::shared_ptr<platform::SimulatedDesktop> timerDesktop()
{
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    state.applications.append(timerApp(timerIdlePID, timerIdle, QStringLiteral("/Applications/Idle.app")));
    state.applications.append(timerApp(timerFrontPID, timerFront, QStringLiteral("/Applications/Front.app")));
    // A menu-bar application nested in another bundle: tracked only when the drawer watches it.
    state.applications.append(timerApp(timerMenuPID, timerMenu, QStringLiteral("/Applications/Host.app/Contents/Menu.app"),
                                       platform::ActivationPolicy::Accessory));
    state.applications.append(timerApp(0, timerGone, QStringLiteral("/Applications/Gone.app")));
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    for (const qint32 pid : {timerIdlePID, timerFrontPID}) {
        platform::SimulatedWindow window;
        window.ownerPid = pid;
        window.title = QStringLiteral("Window");
        window.bounds = QRectF(100, 100, 600, 400);
        desktop->openWindow(window);
    }
    return desktop;
}

QString key(const QString& bundleIdentifier)
{
    return QStringLiteral("bundle:") + bundleIdentifier;
}

struct TimerBench {
    Harness h{timerDesktop()};

    AppState& start(bool enabled, AutoQuitChoice defaultChoice, const QMap<QString, AutoQuitChoice>& ownRules = {})
    {
        h.desktop->setScheduler(&h.scheduler);
        h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        h.configuration->set(enabled, QStringLiteral("Quaymark.autoQuitEnabled"));
        h.configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = defaultChoice;
            c.playback.autoQuitRules = ownRules;
        });
        AppState& state = h.create();
        state.loadInitialRunningApps();
        h.startState();
        // Front is the application in use.
        h.desktop->activate(timerFrontPID);
        h.deliver();
        return state;
    }
    bool runs(const QString& bundleIdentifier) const
    {
        const auto* app = h.desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning;
    }
    // Every given key counts down since `elapsed` ago.
    void markSince(AppState& state, const QStringList& keys, Duration elapsed)
    {
        QHash<QString, QDateTime> marks;
        for (const QString& k : keys)
            marks.insert(k, h.scheduler.clock().now().addMSecs(-elapsed.count()));
        state.setAutoQuitStartedAtByAppKey(std::move(marks));
    }
};

} // namespace

TEST(AppStateAutoQuitTimers, TheCheckQuitsExactlyTheExpiredInactiveTrackedApplications)
{
    struct Case {
        const char* name;
        bool enabled;
        AutoQuitChoice defaultChoice;
        std::optional<AutoQuitChoice> idleRule; // Idle's own rule
        QString subject;                // whose mark is checked
        Duration elapsed;
        bool quits;
        bool markStays;
        qint64 historySeconds; // 0: no entry
    };
    const Case cases[] = {
        {"due at exactly its duration", true, AutoQuitChoice::tenMinutes, std::nullopt, timerIdle, 600s, true, false, 600},
        {"a second early", true, AutoQuitChoice::tenMinutes, std::nullopt, timerIdle, 599s, false, true, 0},
        {"the active application never", true, AutoQuitChoice::tenMinutes, std::nullopt, timerFront, 9000s, false, true, 0},
        {"auto-quit off quits nothing and keeps the marks", false, AutoQuitChoice::tenMinutes, std::nullopt, timerIdle,
         9000s, false, true, 0},
        {"an own rule of off keeps it", true, AutoQuitChoice::tenMinutes, AutoQuitChoice::off, timerIdle, 9000s, false,
         true, 0},
        {"a longer own rule is not due yet", true, AutoQuitChoice::tenMinutes, AutoQuitChoice::thirtyMinutes, timerIdle,
         1799s, false, true, 0},
        {"the longer own rule is due", true, AutoQuitChoice::tenMinutes, AutoQuitChoice::thirtyMinutes, timerIdle, 1800s,
         true, false, 1800},
        {"an own rule under a default of off", true, AutoQuitChoice::off, AutoQuitChoice::oneHour, timerIdle, 3600s, true,
         false, 3600},
        {"the default off quits nothing", true, AutoQuitChoice::off, std::nullopt, timerIdle, 9000s, false, true, 0},
        {"an application that quit on its own only loses its mark", true, AutoQuitChoice::tenMinutes, std::nullopt,
         timerGone, 9000s, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerBench b;
        QMap<QString, AutoQuitChoice> rules;
        if (c.idleRule)
            rules.insert(key(timerIdle), *c.idleRule);
        AppState& state = b.start(c.enabled, c.defaultChoice, rules);
        ASSERT_EQ(state.activeBundleIdentifier(), timerFront);
        b.markSince(state, {key(c.subject)}, c.elapsed);
        const bool ranBefore = b.runs(c.subject);

        state.checkAutoQuitTimers();
        b.h.deliver();

        EXPECT_EQ(ranBefore && !b.runs(c.subject), c.quits);
        EXPECT_EQ(state.autoQuitStartedAtByAppKey().contains(key(c.subject)), c.markStays);
        const QList<AutoQuitHistoryEntry>& history = state.recentAutoQuitHistory();
        EXPECT_EQ(history.size(), c.historySeconds > 0 ? 1 : 0);
        if (c.historySeconds > 0 && !history.isEmpty()) {
            EXPECT_EQ(history[0].choiceRawValue, c.historySeconds);
            EXPECT_EQ(history[0].bundleIdentifier, c.subject);
            EXPECT_EQ(history[0].bundlePath, QStringLiteral("/Applications/Idle.app"));
            EXPECT_EQ(history[0].exitedAt, b.h.scheduler.clock().now());
        }
        EXPECT_TRUE(b.runs(timerFront)) << "the application in use always stays";
    }
}

TEST(AppStateAutoQuitTimers, TheProgramsOwnKeysAreNeverQuit)
{
    TimerBench b;
    AppState& state = b.start(true, AutoQuitChoice::tenMinutes);
    const QStringList own{AutoQuitSelfProtection::key(), AutoQuitSelfProtection::pathKey()};
    b.markSince(state, own, 9000s);
    state.checkAutoQuitTimers();
    for (const QString& k : own)
        EXPECT_TRUE(state.autoQuitStartedAtByAppKey().contains(k)) << qPrintable(k);
    EXPECT_TRUE(state.recentAutoQuitHistory().isEmpty());
    EXPECT_EQ(state.effectiveAutoQuitChoice(AutoQuitSelfProtection::key()), AutoQuitChoice::off);
}

TEST(AppStateAutoQuitTimers, AWatchedWorkspaceApplicationIsAskedToQuitByTheLoop)
{
    TimerBench b;
    AppState& state = b.start(true, AutoQuitChoice::tenMinutes);
    const std::optional<QUrl> menuURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Host.app/Contents/Menu.app"));
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    EXPECT_FALSE(state.autoQuitStartedAtByAppKey().contains(key(timerMenu))) << "nested: not tracked by the default";
    EXPECT_EQ(state.autoQuitProgress(timerMenu, menuURL), std::nullopt) << "the drawer shows nothing for it";

    state.watchAutoQuitForDrawerApp(timerMenu, menuURL);
    ASSERT_TRUE(state.autoQuitStartedAtByAppKey().contains(key(timerMenu)));
    EXPECT_EQ(state.autoQuitProgress(timerMenu, menuURL), 1.0);
    b.h.advance(300s);
    EXPECT_NEAR(*state.autoQuitProgress(timerMenu, menuURL), 0.5, 1e-6);
    ASSERT_TRUE(b.runs(timerMenu));
    // The refresh loop's check quits it once its ten minutes are up, with the others that are due.
    b.h.advance(300s);
    EXPECT_FALSE(b.runs(timerMenu));
    EXPECT_FALSE(b.runs(timerIdle));
    EXPECT_TRUE(b.runs(timerFront));
    ASSERT_EQ(state.recentAutoQuitHistory().size(), 2);
    QStringList quit;
    for (const AutoQuitHistoryEntry& entry : state.recentAutoQuitHistory())
        quit.append(entry.bundleIdentifier.value_or(QString()));
    quit.sort();
    EXPECT_EQ(quit, (QStringList{timerIdle, timerMenu}));
}

TEST(AppStateAutoQuitTimers, ProgressAndMenuStatusFollowTheMarkAndTheActiveApplication)
{
    TimerBench b;
    AppState& state = b.start(true, AutoQuitChoice::thirtyMinutes);
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    const auto listed = [&](const QString& bundle) {
        for (const RunningAppInfo& app : state.runningApps())
            if (app.bundleIdentifier == bundle)
                return app;
        return RunningAppInfo{};
    };
    const RunningAppInfo idle = listed(timerIdle);
    const RunningAppInfo front = listed(timerFront);
    ASSERT_TRUE(idle.isRunning && front.isRunning);
    const QDateTime started = state.autoQuitStartedAtByAppKey().value(key(timerIdle));
    ASSERT_TRUE(started.isValid());

    const struct {
        Duration after;
        double progress;
    } steps[] = {{0s, 1.0}, {600s, 2.0 / 3}, {1200s, 1.0 / 3}};
    Duration at(0);
    for (const auto& step : steps) {
        b.h.scheduler.advance(step.after - at);
        at = step.after;
        EXPECT_NEAR(*state.autoQuitProgress(idle), step.progress, 1e-6) << step.after.count();
    }
    // A mark in the future is a full light; one older than the duration an empty one, never below.
    state.setAutoQuitStartedAtByAppKey({{key(timerIdle), b.h.scheduler.clock().now().addSecs(60)}});
    EXPECT_EQ(state.autoQuitProgress(idle), 1.0);
    state.setAutoQuitStartedAtByAppKey({{key(timerIdle), b.h.scheduler.clock().now().addSecs(-5000)}});
    EXPECT_EQ(state.autoQuitProgress(idle), 0.0);

    const QDateTime now = b.h.scheduler.clock().now();
    EXPECT_EQ(state.autoQuitMenuStatus(idle, now), AutoQuitMenuStatus::quitting(now.addSecs(-5000 + 1800)));
    EXPECT_EQ(state.autoQuitMenuStatus(front, now), AutoQuitMenuStatus::inUse());
    EXPECT_EQ(state.autoQuitProgress(front), 1.0) << "the active application's countdown does not run";

    // Switched off: no countdown anywhere, but the chosen rule is still what the menu names.
    state.setAutoQuitChoice(AutoQuitChoice::twoHours, timerIdle, QUrl::fromLocalFile(QStringLiteral("/Applications/Idle.app")));
    state.setAutoQuitEnabled(false);
    EXPECT_EQ(state.autoQuitProgress(idle), std::nullopt);
    EXPECT_EQ(state.autoQuitMenuStatus(idle, now), std::nullopt);
    EXPECT_EQ(state.effectiveAutoQuitChoice(idle), AutoQuitChoice::off);
    EXPECT_EQ(state.autoQuitChoice(timerIdle, std::nullopt), AutoQuitChoice::twoHours);
    EXPECT_TRUE(state.autoQuitStartedAtByAppKey().isEmpty());
}

TEST(AppStateAutoQuitTimers, ChangingARuleRestartsOrEndsTheCountdown)
{
    TimerBench b;
    AppState& state = b.start(true, AutoQuitChoice::tenMinutes);
    const std::optional<QUrl> idleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Idle.app"));
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    const QDateTime first = state.autoQuitStartedAtByAppKey().value(key(timerIdle));
    b.h.scheduler.advance(120s);

    state.setAutoQuitChoice(AutoQuitChoice::oneHour, timerIdle, idleURL);
    EXPECT_EQ(state.autoQuitStartedAtByAppKey().value(key(timerIdle)), first.addSecs(120)) << "counts from now";
    EXPECT_EQ(b.h.configuration->configuration().playback.autoQuitRules.value(key(timerIdle)), AutoQuitChoice::oneHour);

    state.setAutoQuitChoice(AutoQuitChoice::off, timerIdle, idleURL);
    EXPECT_FALSE(state.autoQuitStartedAtByAppKey().contains(key(timerIdle)));
    EXPECT_EQ(state.autoQuitValues().autoQuitSecondsByAppKey.value(key(timerIdle), -1), 0) << "off is stored as 0";

    b.h.scheduler.advance(60s);
    state.removeAutoQuitOverride(key(timerIdle));
    EXPECT_EQ(state.autoQuitStartedAtByAppKey().value(key(timerIdle)), first.addSecs(180)) << "a fresh default countdown";
    EXPECT_FALSE(b.h.configuration->configuration().playback.autoQuitRules.contains(key(timerIdle)));

    // The program's own rule cannot be removed, and the program takes no rule.
    EXPECT_FALSE(state.canSetAutoQuit(AutoQuitSelfProtection::bundleIdentifier(), AutoQuitSelfProtection::bundleURL()));
    EXPECT_FALSE(state.canSetAutoQuit(std::nullopt, std::nullopt));
    EXPECT_TRUE(state.canSetAutoQuit(timerIdle, std::nullopt));
}
