// The watchdog's script run for real under /bin/sh, with the real preference tool.
#include "SystemDockTools.hpp"

#include "Processes/DetachedWatchdogProcess.hpp"
#include "Services/SystemDock/SystemDockWatchdog.hpp"

#include <gtest/gtest.h>

#include <QFile>

namespace quaymark::system_dock_tests {

using platform::PreferenceValue;

TEST(SystemDockWatchdogScript, RestoresFromItsArgumentsUnlessToldOrHandedOver)
{
    enum class Input { nothing, restored, handoffTaken, handoffLeft, handoffMissing };
    const struct {
        const char* name;
        Input input;
        bool restores;
        int rounds;
    } cases[] = {
        {"the program ended", Input::nothing, true, 600},
        {"restored", Input::restored, false, 600},
        {"a restart whose marker the next instance removes", Input::handoffTaken, false, 600},
        {"a restart nobody takes over", Input::handoffLeft, true, 3},
        {"a restart whose marker is already gone", Input::handoffMissing, false, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemDockTools tools;
        tools.setDock("autohide", PreferenceValue::boolean(true));
        tools.setDock("autohide-delay", PreferenceValue::real(1000));
        tools.setDock("autohide-time-modifier", PreferenceValue::real(0));
        const auto environment = tools.environment(nullptr, c.rounds);
        // The user had auto-hide off, a delay of 0.5 and no time modifier.
        const DockSettingsBackup backup{false, 0.5, std::nullopt};
        auto watchdog = DetachedWatchdogProcess::start(
            QStringLiteral("/bin/sh"), SystemDockWatchdog::shellArguments("com.apple.dock", backup, environment.tools, c.rounds),
            environment.toolEnvironment);
        ASSERT_TRUE(watchdog.has_value()) << qPrintable(watchdog.error());
        // Detached, it runs the shell a moment after the start returned; until then no watchdog is
        // seen and "none left" would hold before it ran at all. It waits for its input's end.
        ASSERT_TRUE(SystemDockTools::eventually([&] { return tools.runningWatchdogs() >= 1; }));
        const QString marker = tools.markers + QStringLiteral("/quaymark-dock-handoff-test");
        switch (c.input) {
        case Input::nothing:
            break;
        case Input::restored:
            ASSERT_TRUE(watchdog->write(SystemDockWatchdog::restoredLine()));
            break;
        case Input::handoffTaken:
        case Input::handoffLeft: {
            QFile file(marker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(watchdog->write(*SystemDockWatchdog::restartLine(marker)));
            break;
        }
        case Input::handoffMissing:
            ASSERT_TRUE(watchdog->write(*SystemDockWatchdog::restartLine(marker)));
            break;
        }
        watchdog->close();
        if (c.input == Input::handoffTaken)
            QFile::remove(marker);
        ASSERT_TRUE(SystemDockTools::eventually([&] { return tools.runningWatchdogs() == 0; }));
        if (c.restores) {
            EXPECT_EQ(tools.dock("autohide"), PreferenceValue::boolean(false));
            EXPECT_EQ(tools.dock("autohide-delay"), PreferenceValue::real(0.5));
            EXPECT_FALSE(tools.dock("autohide-time-modifier").has_value()) << "absent before: deleted";
            EXPECT_EQ(tools.restarts(), 1);
        } else {
            EXPECT_TRUE(tools.dockIsHidden());
            EXPECT_EQ(tools.restarts(), 0);
        }
    }
}

TEST(SystemDockWatchdogScript, AWriteToAWatchdogThatHasEndedFailsWithoutEndingTheProgram)
{
    SystemDockTools tools;
    const auto environment = tools.environment(nullptr);
    auto watchdog = DetachedWatchdogProcess::start(
        QStringLiteral("/bin/sh"), SystemDockWatchdog::shellArguments("com.apple.dock", {}, environment.tools), environment.toolEnvironment);
    ASSERT_TRUE(watchdog.has_value());
    ASSERT_TRUE(SystemDockTools::eventually([&] { return tools.runningWatchdogs() >= 1; }));
    ASSERT_TRUE(watchdog->write(SystemDockWatchdog::restoredLine()));
    ASSERT_TRUE(SystemDockTools::eventually([&] { return tools.runningWatchdogs() == 0; }));
    // The reader has gone: the write reports it (no SIGPIPE), however often it is tried. A child the
    // shell started may hold the pipe a moment longer than the shell itself.
    EXPECT_TRUE(SystemDockTools::eventually([&] { return !watchdog->write(SystemDockWatchdog::restoredLine()); }));

    EXPECT_FALSE(DetachedWatchdogProcess::start(tools.base() + QStringLiteral("/missing"), {}).has_value());
    EXPECT_FALSE(DetachedWatchdogProcess::start(QStringLiteral("sh"), {}).has_value()) << "a path, not a name to look up";
}

} // namespace quaymark::system_dock_tests
