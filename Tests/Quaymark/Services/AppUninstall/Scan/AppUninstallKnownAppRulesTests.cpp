// The known-application rules on a fake home.

#include "AppUninstallStageRun.hpp"

#include "Services/AppUninstall/Scan/AppUninstallKnownAppRules.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::app_uninstall_fake_tree;

namespace app_uninstall_known_app_rules_test {

struct KnownRuleCase {
    StageTarget target;
    QStringList found; // possible, sorted
};

TEST(AppUninstallKnownAppRulesStage, EachFamilyFindsItsLeftovers)
{
    FakeTree tree{
        {"home/Library/HTTPStorages/dev.zed.Zed-Preview", Node::file},
        {"home/Library/HTTPStorages/dev.zed.Zed-Nightly", Node::link, "/nonexistent"},
        {"home/Library/HTTPStorages/dev.zed.Zed", Node::folder},
        {"home/Library/Caches/Huawei", Node::folder},
        {"home/.android/cache", Node::file},
        {"home/Library/Application Support/Google/AndroidStudio2024.1", Node::folder},
        {"home/Library/Application Support/Google/Chrome", Node::folder},
        {"home/Library/Developer/Xcode/DerivedData", Node::folder},
        {"home/.vscode", Node::folder},
        {"home/.vscode-insiders", Node::folder},
        {"home/Library/Caches/com.microsoft.VSCodeInsiders", Node::folder},
        {"home/Library/Application Support/JetBrains/PyCharm", Node::folder},
        {"home/Library/Caches/JetBrains/pycharm-ce", Node::folder},
        {"home/Library/Logs/JetBrains/PyCharm2024.1", Node::folder},
        {"home/.docker/scan", Node::link, "/nonexistent"},
        {"home/.mobiledev", Node::folder},
        {"home/Library/Application Support/AnkiProgramFiles", Node::folder},
        {"home/Library/Unity", Node::folder},
        {"home/Library/Application Support/Epic", Node::folder},
        {"home/Library/Application Support/Godot", Node::folder},
        {"home/Library/Containers/com.raycast.macos.BrowserExtension", Node::folder},
        {"home/Library/Application Support/com.raycast.macos", Node::folder},
        {"home/Library/Application Support/Code/User/globalStorage/raycast.raycast", Node::folder},
        {"home/.config/Code", Node::folder},
        {"home/.config/Google/AndroidStudio2024.1", Node::folder},
        {"home/.local/share/JetBrains/PyCharm", Node::folder},
        {"home/.config/unity3d", Node::folder},
        {"home/.config/godot", Node::folder},
        {"home/.config/Epic", Node::folder},
    };
    const KnownRuleCase cases[] = {
        {{"Zed", "dev.zed.Zed"}, {}},
        {{"Zed Preview", "dev.zed.Zed-Preview"},
         {"home/Library/HTTPStorages/dev.zed.Zed-Nightly", "home/Library/HTTPStorages/dev.zed.Zed-Preview"}},
        {{"DevEco Studio", std::nullopt}, {"home/Library/Caches/Huawei"}},
        {{"Android Studio", std::nullopt},
         {"home/.android/cache", "home/.config/Google/AndroidStudio2024.1",
          "home/Library/Application Support/Google/AndroidStudio2024.1"}},
        {{"Xcode", std::nullopt}, {"home/Library/Developer/Xcode/DerivedData"}},
        {{"Visual Studio Code", "com.microsoft.VSCode"},
         {"home/.config/Code", "home/.vscode", "home/Library/Application Support/Code"}},
        {{"Visual Studio Code", "code"}, {"home/.config/Code", "home/.vscode", "home/Library/Application Support/Code"}},
        {{"Code", "com.microsoft.VSCodeInsiders"},
         {"home/.vscode-insiders", "home/Library/Caches/com.microsoft.VSCodeInsiders"}},
        {{"Visual Studio Code", std::nullopt}, {}},
        {{"PyCharm", std::nullopt},
         {"home/.local/share/JetBrains/PyCharm", "home/Library/Application Support/JetBrains/PyCharm",
          "home/Library/Caches/JetBrains/pycharm-ce"}},
        {{"Docker", std::nullopt}, {"home/.docker/scan"}},
        {{"Maestro Studio", std::nullopt}, {"home/.mobiledev"}},
        {{"Anki", std::nullopt}, {"home/Library/Application Support/AnkiProgramFiles"}},
        {{"Anki Sync", std::nullopt}, {}},
        {{"Unity Hub", std::nullopt}, {"home/.config/unity3d", "home/Library/Unity"}},
        {{"Community Notes", std::nullopt}, {}},
        {{"Unreal Editor", std::nullopt}, {"home/.config/Epic", "home/Library/Application Support/Epic"}},
        {{"Godot", std::nullopt}, {"home/.config/godot", "home/Library/Application Support/Godot"}},
        {{"Raycast", "com.raycast.macos"},
         {"home/Library/Application Support/Code/User/globalStorage/raycast.raycast",
          "home/Library/Application Support/com.raycast.macos",
          "home/Library/Containers/com.raycast.macos.BrowserExtension"}},
    };
    for (const KnownRuleCase& c : cases) {
        const StageFindings found = StageRun(tree, c.target).stage(AppUninstallKnownAppRules::scanKnownAppRules);
        EXPECT_EQ(found.possible, c.found) << c.target.name.toStdString();
        EXPECT_TRUE(found.certain.isEmpty()) << c.target.name.toStdString();
    }
}

// The folder walk meets the container before its own single-path row, so its reason stays.
TEST(AppUninstallKnownAppRulesStage, FirstFindingKeepsItsReason)
{
    FakeTree tree{{"home/Library/Containers/com.raycast.macos.BrowserExtension", Node::folder}};
    const StageFindings found = StageRun(tree, {"Raycast", "com.raycast.macos"}).stage(AppUninstallKnownAppRules::scanKnownAppRules);
    EXPECT_EQ(found.reasons.value("home/Library/Containers/com.raycast.macos.BrowserExtension"),
              "Common Raycast related folder");
}

TEST(AppUninstallKnownAppRulesStage, CancelledWalksStopButSinglePathsStillRun)
{
    FakeTree tree{
        {"home/Library/Application Support/com.raycast.macos", Node::folder},
        {"home/Library/Containers/com.raycast.macos.RaycastAppIntents", Node::folder},
    };
    StageRun run(tree, {"Raycast", "com.raycast.macos"});
    run.cancel();
    EXPECT_EQ(run.stage(AppUninstallKnownAppRules::scanKnownAppRules).possible,
              QStringList({"home/Library/Containers/com.raycast.macos.RaycastAppIntents"}));
}

} // namespace app_uninstall_known_app_rules_test
