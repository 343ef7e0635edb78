#include "AppStateTestSupport.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

QSet<QString> runningIDs(const QList<RunningAppInfo>& apps)
{
    QSet<QString> ids;
    for (const auto& app : apps)
        if (app.isRunning)
            ids.insert(app.id);
    return ids;
}

// What the workspace of the desktop says runs, by the same identity rule.
QSet<QString> regularIDs(platform::SimulatedDesktop& desktop)
{
    QSet<QString> ids;
    for (const auto& app : desktop.platform().workspace->runningApplications()) {
        if (app.activationPolicy != platform::ActivationPolicy::Regular || app.name.isEmpty())
            continue;
        ids.insert(app.hasBundleIdentifier() ? QStringLiteral("bundle:") + app.bundleIdentifier
                                             : QStringLiteral("path:") + app.bundlePath);
    }
    return ids;
}

} // namespace

// The program's start-up path on the demo desktop: the first list exists before the panel,
// start-up publishes within one refresh, and launches and quits keep it current.
TEST(AppStateEndToEnd, DemoDesktopStaysPublishedThroughLaunchesAndQuits)
{
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(loaded.has_value());
    Harness h(*loaded);
    AppState& state = h.create(false);

    state.loadInitialRunningApps();
    ASSERT_FALSE(state.runningApps().isEmpty());
    h.startState();
    h.advance(1s);
    EXPECT_EQ(state.refreshLoopValues().refreshTick, 1);
    EXPECT_TRUE(state.refreshLoopValues().isStarted);
    const QSet<QString> expected = regularIDs(*h.desktop);
    QSet<QString> listed = runningIDs(state.runningApps());
    EXPECT_TRUE(expected.contains(QStringLiteral("bundle:com.apple.Safari")));
    // Every listed running entry is a regular application of the desktop.
    for (const QString& id : listed)
        EXPECT_TRUE(expected.contains(id)) << qPrintable(id);
    EXPECT_FALSE(listed.contains(QStringLiteral("bundle:com.apple.dock")));

    ASSERT_TRUE(h.desktop->installedApplication(QStringLiteral("com.apple.calculator")));
    const auto pid = h.desktop->launch(QStringLiteral("com.apple.calculator"));
    ASSERT_TRUE(pid);
    h.advance(1s);
    EXPECT_TRUE(runningIDs(state.runningApps()).contains(QStringLiteral("bundle:com.apple.calculator")));

    ASSERT_TRUE(h.desktop->quit(*pid));
    h.advance(1s);
    EXPECT_FALSE(runningIDs(state.runningApps()).contains(QStringLiteral("bundle:com.apple.calculator")));

    // Safari quits and comes back with a new process.
    const RunningAppInfo* safari = nullptr;
    for (const auto& app : state.runningApps())
        if (app.bundleIdentifier == QStringLiteral("com.apple.Safari"))
            safari = &app;
    ASSERT_TRUE(safari);
    ASSERT_TRUE(h.desktop->quit(safari->pid, true));
    h.advance(1s);
    EXPECT_FALSE(runningIDs(state.runningApps()).contains(QStringLiteral("bundle:com.apple.Safari")));
    const auto again = h.desktop->launch(QStringLiteral("com.apple.Safari"));
    ASSERT_TRUE(again);
    h.advance(1s);
    bool found = false;
    for (const auto& app : state.runningApps())
        found = found || (app.bundleIdentifier == QStringLiteral("com.apple.Safari") && app.pid == *again);
    EXPECT_TRUE(found);
}
