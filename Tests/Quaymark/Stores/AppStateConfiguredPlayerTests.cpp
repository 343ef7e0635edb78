#include "AppStateTestSupport.hpp"

#include "Platform/System/InMemorySystemLog.hpp"

#include <gtest/gtest.h>

// The configured player, opened when nothing plays: what is launched, and the system-log line of
// a player that cannot be.

using namespace appstatetest;

namespace {

TEST(ConfiguredPlayer, ALaunchedPlayerRunsAMissingOneIsLoggedWithItsTrimmedPath)
{
    const struct {
        const char* name;
        const char* configured;
        const char* runs;   // bundle that runs afterwards; none: nothing launched
        const char* logged; // path in the failure line; none: no line
    } cases[] = {
        {"an installed player", " /Applications/Calculator.app\n", "com.apple.calculator", nullptr},
        {"a missing player", "\t/Applications/Gone Player.app ", nullptr, "/Applications/Gone Player.app"},
        {"only white space", " \n\t", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        auto log = std::make_shared<platform::InMemorySystemLog>();
        h.beforeCreate = [log](AppState::Environment& env) { env.systemLog = log; };
        AppState& state = h.create();
        h.configuration->updateConfiguration(
            [&](QuaymarkConfiguration& config) { config.playback.defaultPlayerAppPath = QString::fromUtf8(c.configured); });
        state.activateNowPlayingLink(NowPlayingInfo::empty());
        h.deliver();
        QStringList failures;
        for (const auto& line : log->lines())
            if (line.message.startsWith(QStringLiteral("Quaymark 默认播放器打开失败：")))
                failures.append(line.message.mid(QStringLiteral("Quaymark 默认播放器打开失败：").size()));
        EXPECT_EQ(failures, c.logged ? QStringList{QString::fromUtf8(c.logged)} : QStringList{});
        if (c.runs) {
            const auto apps = h.desktop->platform().workspace->runningApplications();
            EXPECT_TRUE(std::any_of(apps.cbegin(), apps.cend(), [&](const platform::RunningApplication& app) {
                return app.bundleIdentifier == QString::fromLatin1(c.runs);
            }));
        }
    }
}

} // namespace
