#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Persistence/QuaymarkConfiguration.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

// The auto-quit engine end to end on the simulated desktop with the manual clock: which workspace
// applications take part, the countdown across frontmost changes and relaunches, start marks kept
// across a restart, and the history's cap.

using namespace quaymark;
using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

constexpr qint32 enginePID = 501;
const QString engineFront = QStringLiteral("com.example.EngineFront");

QString bundleKey(const QString& bundleIdentifier)
{
    return QStringLiteral("bundle:") + bundleIdentifier;
}

platform::SimulatedApplication engineApp(qint32 pid, const QString& bundleIdentifier, const QString& path,
                                         platform::ActivationPolicy policy, const QDateTime& launched)
{
    platform::SimulatedApplication app;
    app.info.pid = pid;
    app.info.bundleIdentifier = bundleIdentifier;
    app.info.name = bundleIdentifier.section(QLatin1Char('.'), -1);
    app.info.bundlePath = path;
    app.info.activationPolicy = policy;
    app.info.launchDate = launched;
    app.isRunning = true;
    return app;
}

struct EngineBench {
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<Harness> h;

    // The desktop holds the front application (with a window) and the given ones.
    explicit EngineBench(const QList<platform::SimulatedApplication>& apps = {})
    {
        platform::SimulatedDesktopState state = desktopbuilder::trustedState();
        state.applications.append(engineApp(enginePID, engineFront, QStringLiteral("/Applications/EngineFront.app"),
                                            platform::ActivationPolicy::Regular, ManualClock().now()));
        for (const platform::SimulatedApplication& app : apps)
            state.applications.append(app);
        desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
        // Every ordinary application has a window, so that activating it brings it in front.
        QList<qint32> owners{enginePID};
        for (const platform::SimulatedApplication& app : apps)
            if (app.info.activationPolicy == platform::ActivationPolicy::Regular)
                owners.append(app.info.pid);
        for (const qint32 owner : owners) {
            platform::SimulatedWindow window;
            window.ownerPid = owner;
            window.title = QStringLiteral("Window");
            window.bounds = QRectF(100, 100, 600, 400);
            desktop->openWindow(window);
        }
        h = std::make_unique<Harness>(desktop);
    }

    void configure(AutoQuitChoice defaultChoice, const QMap<QString, AutoQuitChoice>& rules = {})
    {
        h->configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        h->configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
        h->configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = defaultChoice;
            c.playback.autoQuitRules = rules;
        });
    }

    AppState& start()
    {
        h->desktop->setScheduler(&h->scheduler);
        AppState& state = h->create();
        state.loadInitialRunningApps();
        h->startState();
        h->desktop->activate(enginePID);
        h->deliver();
        return state;
    }

    bool runs(const QString& bundleIdentifier) const
    {
        const auto* app = h->desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning;
    }
};

} // namespace

TEST(AppStateAutoQuitEngine, WhichWorkspaceOnlyApplicationsTakePart)
{
    const QDateTime launched = ManualClock().now().addSecs(-120);
    struct Case {
        const char* name;
        QString path;
        platform::ActivationPolicy policy;
        AutoQuitChoice defaultChoice;
        std::optional<AutoQuitChoice> ownRule;
        bool watchedByDrawer;
        bool tracked;
    };
    using P = platform::ActivationPolicy;
    const QString home = QStringLiteral("HOME");
    static const QString homeFolder = QStringLiteral("/home/tester");
    const Case cases[] = {
        {"a menu-bar tool in the Applications folder, under the default", QStringLiteral("/Applications/Bar.app"),
         P::Accessory, AutoQuitChoice::tenMinutes, std::nullopt, false, true},
        {"one in the home Applications folder", home + QStringLiteral("/Applications/Bar.app"), P::Accessory,
         AutoQuitChoice::tenMinutes, std::nullopt, false, true},
        {"none under a default of off", QStringLiteral("/Applications/Bar.app"), P::Accessory, AutoQuitChoice::off,
         std::nullopt, false, false},
        {"one nested in another bundle", QStringLiteral("/Applications/Host.app/Contents/Bar.app"), P::Accessory,
         AutoQuitChoice::tenMinutes, std::nullopt, false, false},
        {"one outside both folders", QStringLiteral("/opt/Bar.app"), P::Accessory, AutoQuitChoice::tenMinutes,
         std::nullopt, false, false},
        {"a nested one the drawer watches", QStringLiteral("/Applications/Host.app/Contents/Bar.app"), P::Accessory,
         AutoQuitChoice::tenMinutes, std::nullopt, true, true},
        {"a nested one with its own rule", QStringLiteral("/Applications/Host.app/Contents/Bar.app"), P::Accessory,
         AutoQuitChoice::off, AutoQuitChoice::oneHour, false, true},
        {"an own rule of off", QStringLiteral("/Applications/Bar.app"), P::Accessory, AutoQuitChoice::tenMinutes,
         AutoQuitChoice::off, false, false},
        {"a background-only process never", QStringLiteral("/Applications/Bar.app"), P::Prohibited,
         AutoQuitChoice::tenMinutes, std::nullopt, true, false},
    };
    const QString bar = QStringLiteral("com.example.Bar");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = c.path;
        path.replace(home, homeFolder);
        EngineBench b({engineApp(601, bar, path, c.policy, launched)});
        QMap<QString, AutoQuitChoice> rules;
        if (c.ownRule)
            rules.insert(bundleKey(bar), *c.ownRule);
        b.configure(c.defaultChoice, rules);
        b.h->beforeCreate = [](AppState::Environment& environment) { environment.homeDirectory = homeFolder; };
        AppState& state = b.start();
        if (c.watchedByDrawer)
            state.watchAutoQuitForDrawerApp(bar, QUrl::fromLocalFile(path));
        state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
        const auto& marks = state.autoQuitStartedAtByAppKey();
        EXPECT_EQ(marks.contains(bundleKey(bar)), c.tracked);
        if (c.tracked && c.policy == P::Accessory && !c.watchedByDrawer && !c.ownRule) {
            EXPECT_EQ(marks.value(bundleKey(bar)), launched) << "never frontmost: it counts from its launch";
        }
    }
}

TEST(AppStateAutoQuitEngine, FrontmostStopsTheCountdownAndARelaunchStartsAFreshOne)
{
    const QString idle = QStringLiteral("com.example.Idle");
    EngineBench b({engineApp(602, idle, QStringLiteral("/Applications/Idle.app"), platform::ActivationPolicy::Regular,
                             ManualClock().now())});
    b.configure(AutoQuitChoice::tenMinutes);
    AppState& state = b.start();
    ASSERT_TRUE(state.autoQuitStartedAtByAppKey().contains(bundleKey(idle)));

    // In front, it has no countdown; back behind another, it counts from then.
    b.h->advance(300s);
    b.h->desktop->activate(602);
    b.h->advance(1s);
    ASSERT_EQ(state.activeBundleIdentifier(), idle);
    EXPECT_FALSE(state.autoQuitStartedAtByAppKey().contains(bundleKey(idle)));
    // Its first mark is now almost 15 minutes old, but it no longer counts (the application behind
    // it is not quite due yet).
    b.h->advance(300s);
    b.h->advance(290s);
    EXPECT_TRUE(b.runs(idle)) << "never quit while in use";
    EXPECT_TRUE(b.runs(engineFront));
    const QDateTime behind = b.h->scheduler.clock().now();
    b.h->desktop->activate(enginePID);
    b.h->advance(1s);
    ASSERT_EQ(state.activeBundleIdentifier(), engineFront);
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    const QDateTime mark = state.autoQuitStartedAtByAppKey().value(bundleKey(idle));
    EXPECT_GE(mark, behind);
    EXPECT_LE(mark, behind.addSecs(1));
    b.h->advance(590s);
    EXPECT_TRUE(b.runs(idle));
    b.h->advance(15s);
    ASSERT_FALSE(b.runs(idle)) << "ten minutes after it went behind";
    EXPECT_FALSE(state.autoQuitStartedAtByAppKey().contains(bundleKey(idle)));

    // Launched again without coming to the front: a fresh countdown from the launch on.
    b.h->advance(60s);
    ASSERT_TRUE(b.h->desktop->launch(idle, false));
    state.refreshRunningApps(false, false);
    b.h->deliver();
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    const QDateTime relaunched = b.h->scheduler.clock().now();
    ASSERT_TRUE(b.runs(idle));
    EXPECT_GE(state.autoQuitStartedAtByAppKey().value(bundleKey(idle)), relaunched.addSecs(-1));
    EXPECT_EQ(state.recentAutoQuitHistory().size(), 1);
}

TEST(AppStateAutoQuitEngine, SavedStartMarksCountAfterARestartOnlyWhenNotOlderThanTheLaunch)
{
    const QDateTime launched = ManualClock().now().addSecs(-3600);
    const QString kept = QStringLiteral("com.example.Kept");
    const QString stale = QStringLiteral("com.example.Stale");
    EngineBench b({engineApp(603, kept, QStringLiteral("/Applications/Kept.app"), platform::ActivationPolicy::Regular,
                             launched),
                   engineApp(604, stale, QStringLiteral("/Applications/Stale.app"), platform::ActivationPolicy::Regular,
                             launched)});
    b.configure(AutoQuitChoice::tenMinutes);
    const QDateTime now = ManualClock().now();
    // Saved by an earlier run: Kept has idled 9 minutes since its launch; Stale's mark predates it.
    b.h->runtime->set(QHash<QString, QDateTime>{{bundleKey(kept), now.addSecs(-540)},
                                                {bundleKey(stale), launched.addSecs(-60)}},
                      QStringLiteral("Quaymark.autoQuitStartedAt.v1"));
    b.h->reopenStores();
    AppState& state = b.start();
    EXPECT_EQ(state.autoQuitStartedAtByAppKey().value(bundleKey(kept)), now.addSecs(-540)) << "the saved mark counts";
    EXPECT_GE(state.autoQuitStartedAtByAppKey().value(bundleKey(stale)), now) << "an older mark is dropped";
    EXPECT_TRUE(state.autoQuitValues().restoredAutoQuitStartedAt.isEmpty()) << "each used once";

    b.h->advance(61s);
    EXPECT_FALSE(b.runs(kept)) << "quit a minute after the restart";
    EXPECT_TRUE(b.runs(stale));
}

TEST(AppStateAutoQuitEngine, TheHistoryKeepsTheNewestTenAcrossARestart)
{
    QList<platform::SimulatedApplication> apps;
    QStringList bundles;
    for (int i = 0; i < 11; ++i) {
        bundles.append(QStringLiteral("com.example.App%1").arg(i));
        apps.append(engineApp(700 + i, bundles.last(), QStringLiteral("/Applications/App%1.app").arg(i),
                              platform::ActivationPolicy::Regular, ManualClock().now()));
    }
    EngineBench b(apps);
    QMap<QString, AutoQuitChoice> rules;
    // Staggered rules: each application goes at its own time, App0 first.
    const AutoQuitChoice durations[] = {AutoQuitChoice::tenMinutes, AutoQuitChoice::thirtyMinutes, AutoQuitChoice::oneHour};
    for (int i = 0; i < 11; ++i)
        rules.insert(bundleKey(bundles[i]), durations[std::min(i, 2)]);
    b.configure(AutoQuitChoice::off, rules);
    AppState& state = b.start();
    b.h->advance(601s);
    EXPECT_EQ(state.recentAutoQuitHistory().size(), 1);
    b.h->advance(1200s);
    EXPECT_EQ(state.recentAutoQuitHistory().size(), 2);
    b.h->advance(1800s);
    const QList<AutoQuitHistoryEntry> history = state.recentAutoQuitHistory();
    ASSERT_EQ(history.size(), 10) << "eleven quits, ten kept";
    QStringList kept;
    for (const AutoQuitHistoryEntry& entry : history)
        kept.append(entry.bundleIdentifier.value_or(QString()));
    EXPECT_FALSE(kept.contains(bundles[0])) << "the oldest went";
    EXPECT_EQ(kept.last(), bundles[1]);
    EXPECT_EQ(history.last().choiceRawValue, 1800);
    EXPECT_EQ(history.first().choiceRawValue, 3600);

    b.h->reopenStores();
    AppState& restarted = b.h->create();
    EXPECT_EQ(restarted.recentAutoQuitHistory(), history);
}
