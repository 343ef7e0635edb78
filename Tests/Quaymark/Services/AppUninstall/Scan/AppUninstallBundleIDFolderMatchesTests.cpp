// The bundle-identifier folder stage on a fake home and system root.

#include "AppUninstallStageRun.hpp"

#include "Services/AppUninstall/Scan/AppUninstallBundleIDFolderMatches.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::app_uninstall_fake_tree;

namespace app_uninstall_bundle_id_folder_matches_test {

TEST(AppUninstallBundleIDFolderMatchesStage, FindsEveryRowsMatchesAsCertain)
{
    FakeTree tree{
        {"home/Library/Preferences/ByHost/com.example.app.0F1E2D3C.plist", Node::file},
        {"home/Library/Preferences/COM.Example.App-extra.plist", Node::file},
        {"home/Library/Preferences/com.example.app.plist.bak", Node::file},
        {"home/Library/Preferences/com.example.application.plist", Node::file},
        {"home/Library/Preferences/com.example.app-folder.plist", Node::folder},
        {"root/Library/Preferences/com.example.app.plist", Node::file},
        {"home/Library/LaunchAgents/com.example.app.helper.plist", Node::file},
        {"home/Library/LaunchAgents/Com.Example.App.plist", Node::file},
        {"root/Library/LaunchDaemons/com.example.app.daemon.plist", Node::file},
        {"home/Library/Group Containers/ABCDE12345.com.example.app", Node::folder},
        {"home/Library/Group Containers/com.example.apps", Node::folder},
        {"home/Library/Group Containers/xcom.example.app.com.example.app", Node::folder},
        {"home/Library/Containers/com.example.app.Extension", Node::link, "/nonexistent"},
        {"home/Library/Containers/com.example.app-file", Node::file},
        {"home/Library/Application Support/com.apple.sharedfilelist/"
         "com.apple.LSSharedFileList.ApplicationRecentDocuments/com.example.app.sfl2",
         Node::file},
        {"home/Library/Application Support/com.apple.sharedfilelist/"
         "com.apple.LSSharedFileList.ApplicationRecentDocuments/com.example.app.sfl4",
         Node::file},
        {"home/Library/Application Support/com.apple.sharedfilelist/"
         "com.apple.LSSharedFileList.ApplicationRecentDocuments/com.example.app.sfl",
         Node::file},
        {"root/Library/PrivilegedHelperTools/com.example.app.HelperTool", Node::file},
        {"root/Library/PrivilegedHelperTools/examplecom.example.app", Node::file},
        {"root/Library/Receipts/com.example.app.pkg.bom", Node::file},
        {"root/private/var/db/receipts/com.example.app.plist", Node::file},
        {"home/Library/Preferences/.com.example.app.hidden.plist", Node::file},
    };
    const StageRun run(tree, {"Example", "com.example.app"});
    const StageFindings found = run.stage(AppUninstallBundleIDFolderMatches::scanOneLevelBundleIDMatches);
    EXPECT_EQ(found.certain, QStringList({
                                 "home/Library/Application Support/com.apple.sharedfilelist/"
                                 "com.apple.LSSharedFileList.ApplicationRecentDocuments/com.example.app.sfl2",
                                 "home/Library/Application Support/com.apple.sharedfilelist/"
                                 "com.apple.LSSharedFileList.ApplicationRecentDocuments/com.example.app.sfl4",
                                 "home/Library/Containers/com.example.app.Extension",
                                 "home/Library/Group Containers/ABCDE12345.com.example.app",
                                 "home/Library/LaunchAgents/com.example.app.helper.plist",
                                 "home/Library/Preferences/ByHost/com.example.app.0F1E2D3C.plist",
                                 "home/Library/Preferences/COM.Example.App-extra.plist",
                                 "root/Library/LaunchDaemons/com.example.app.daemon.plist",
                                 "root/Library/Preferences/com.example.app.plist",
                                 "root/Library/PrivilegedHelperTools/com.example.app.HelperTool",
                                 "root/Library/Receipts/com.example.app.pkg.bom",
                                 "root/private/var/db/receipts/com.example.app.plist",
                             }));
    EXPECT_TRUE(found.possible.isEmpty());
    EXPECT_EQ(found.reasons.value("home/Library/Preferences/ByHost/com.example.app.0F1E2D3C.plist"),
              "Exact ByHost preference match: com.example.app");
    EXPECT_EQ(found.reasons.value("root/Library/LaunchDaemons/com.example.app.daemon.plist"),
              "System launch item bundle ID match: com.example.app");
}

TEST(AppUninstallBundleIDFolderMatchesStage, EveryIdentifierListsItsFoldersAndInvalidOnesNone)
{
    FakeTree tree{
        {"home/Library/Containers/com.example.app", Node::folder},
        {"home/Library/Containers/org.other.tool", Node::folder},
        {"home/Library/Containers/single", Node::folder},
    };
    const StageRun run(tree, {"Example", "com.example.app", {"org.other.tool", "single"}});
    EXPECT_EQ(run.stage(AppUninstallBundleIDFolderMatches::scanOneLevelBundleIDMatches).certain,
              QStringList({"home/Library/Containers/com.example.app", "home/Library/Containers/org.other.tool"}));
}

TEST(AppUninstallBundleIDFolderMatchesStage, CancelledScanAddsNothing)
{
    FakeTree tree{{"home/Library/Containers/com.example.app", Node::folder}};
    StageRun run(tree, {"Example", "com.example.app"});
    run.cancel();
    EXPECT_TRUE(run.stage(AppUninstallBundleIDFolderMatches::scanOneLevelBundleIDMatches).certain.isEmpty());
}

// The first group container found cancels the scan: the rest of that listing, the later rows and
// the second identifier find nothing.
TEST(AppUninstallBundleIDFolderMatchesStage, CancellingDuringARowLeavesItAndStartsNoFurtherIdentifier)
{
    FakeTree tree{
        {"home/Library/Group Containers/ONE.com.example.app", Node::folder},
        {"home/Library/Group Containers/TWO.com.example.app", Node::folder},
        {"home/Library/Containers/com.example.app", Node::folder},
        {"root/Library/Receipts/com.example.app.bom", Node::file},
        {"home/Library/Preferences/com.example.beta.plist", Node::file},
    };
    StageRun run(tree, {"Example", "com.example.app", {"com.example.beta"}});
    run.cancelAtTheFirstFinding();
    const QStringList found = run.stage(AppUninstallBundleIDFolderMatches::scanOneLevelBundleIDMatches).certain;
    ASSERT_EQ(found.size(), 1) << found.join(", ").toStdString();
    EXPECT_TRUE(found.first().startsWith("home/Library/Group Containers/")) << found.first().toStdString();
}

} // namespace app_uninstall_bundle_id_folder_matches_test
