// The login-item, vendor, shared-folder and report stage on a fake home and system root.

#include "AppUninstallStageRun.hpp"

#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::app_uninstall_fake_tree;

namespace app_uninstall_small_name_matches_test {

TEST(AppUninstallSmallNameMatchesStage, FindsEachSubRulesEntries)
{
    FakeTree tree{
        {"home/Library/LaunchAgents/org.example.FooBarSync.plist", Node::file},
        {"home/Library/LaunchAgents/com.apple.foobar.plist", Node::file},
        {"root/Library/LaunchDaemons/net.foobar.daemon.plist", Node::file},
        {"root/Library/LaunchDaemons/net.foobar.daemon.txt", Node::file},
        {"home/Library/Application Support/Example/FooBar Data", Node::folder},
        {"home/Library/Application Support/Example/Tool Backup", Node::folder},
        {"home/Library/Application Support/Example/Toolbox", Node::folder},
        {"home/Library/Application Support/Example/Tool-file", Node::file},
        {"root/Library/Caches/example/tool", Node::folder},
        {"root/Users/Shared/Data.com.example.tool.v2", Node::folder},
        {"root/Users/Shared/foobar", Node::folder},
        {"root/Users/Shared/foobarx", Node::folder},
        {"home/Library/Group Containers/TEAM.foobar", Node::folder},
        {"home/Library/Application Scripts/foobars", Node::folder},
        {"home/Library/Logs/DiagnosticReports/FooBar-2024-05-01-101112.ips", Node::file},
        {"home/Library/Logs/DiagnosticReports/FooBarX-2024.ips", Node::file},
        {"root/Library/Logs/DiagnosticReports/foobar_2024.crash", Node::file},
        {"home/Library/Application Support/CrashReporter/FooBar_1A2B3C.plist", Node::file},
        {"home/Library/Application Support/CrashReporter/FooBar.plist", Node::file},
    };
    const StageRun run(tree, {"FooBar", "com.example.tool"});
    const StageFindings found = run.stage(AppUninstallSmallNameMatches::scanSmallNameMatches);
    EXPECT_EQ(found.certain, QStringList({"root/Users/Shared/Data.com.example.tool.v2"}));
    EXPECT_EQ(found.possible, QStringList({
                                  "home/Library/Application Support/CrashReporter/FooBar_1A2B3C.plist",
                                  "home/Library/Application Support/Example/FooBar Data",
                                  "home/Library/Application Support/Example/Tool Backup",
                                  "home/Library/Group Containers/TEAM.foobar",
                                  "home/Library/LaunchAgents/org.example.FooBarSync.plist",
                                  "home/Library/Logs/DiagnosticReports/FooBar-2024-05-01-101112.ips",
                                  "root/Library/Caches/example/tool",
                                  "root/Library/LaunchDaemons/net.foobar.daemon.plist",
                                  "root/Library/Logs/DiagnosticReports/foobar_2024.crash",
                                  "root/Users/Shared/foobar",
                              }));
    EXPECT_EQ(found.reasons.value("root/Users/Shared/foobar"), "Shared folder name match");
    EXPECT_EQ(found.reasons.value("home/Library/Application Support/Example/Tool Backup"), "Name match inside a vendor folder");
}

TEST(AppUninstallSmallNameMatchesStage, CommonNamesSkipLaunchAndGroupRulesButNotReportsOrShared)
{
    FakeTree tree{
        {"home/Library/LaunchAgents/org.example.notes.plist", Node::file},
        {"home/Library/Group Containers/TEAM.notes", Node::folder},
        {"home/Library/Application Support/CrashReporter/Notes_1.plist", Node::file},
        {"root/Users/Shared/notes", Node::folder},
    };
    const StageRun run(tree, {"Notes", std::nullopt});
    EXPECT_EQ(run.stage(AppUninstallSmallNameMatches::scanSmallNameMatches).possible,
              QStringList({"home/Library/Application Support/CrashReporter/Notes_1.plist", "root/Users/Shared/notes"}));
}

TEST(AppUninstallSmallNameMatchesStage, CancelledScanListsNothing)
{
    FakeTree tree{{"root/Users/Shared/foobar", Node::folder}, {"home/Library/LaunchAgents/foobar.plist", Node::file}};
    StageRun run(tree, {"FooBar", std::nullopt});
    run.cancel();
    EXPECT_TRUE(run.stage(AppUninstallSmallNameMatches::scanSmallNameMatches).possible.isEmpty());
}

// The first vendor folder found cancels the scan: the rest of that vendor folder, the other base
// folders and every later row find nothing.
TEST(AppUninstallSmallNameMatchesStage, CancellingDuringTheVendorRowStopsEveryLaterListing)
{
    FakeTree tree{
        {"home/Library/Application Support/Example/FooBar Data", Node::folder},
        {"home/Library/Application Support/Example/FooBar Cache", Node::folder},
        {"home/Library/Caches/Example/FooBar", Node::folder},
        {"root/Users/Shared/Data.com.example.tool.v2", Node::folder},
        {"home/Library/Group Containers/TEAM.foobar", Node::folder},
        {"home/Library/Logs/DiagnosticReports/FooBar-2024.ips", Node::file},
        {"home/Library/Application Support/CrashReporter/FooBar_1.plist", Node::file},
    };
    StageRun run(tree, {"FooBar", "com.example.tool"});
    run.cancelAtTheFirstFinding();
    const StageFindings found = run.stage(AppUninstallSmallNameMatches::scanSmallNameMatches);
    EXPECT_TRUE(found.certain.isEmpty()) << found.certain.join(", ").toStdString();
    ASSERT_EQ(found.possible.size(), 1) << found.possible.join(", ").toStdString();
    EXPECT_TRUE(found.possible.first().startsWith("home/Library/Application Support/Example/FooBar ")) << found.possible.first().toStdString();
}

} // namespace app_uninstall_small_name_matches_test
