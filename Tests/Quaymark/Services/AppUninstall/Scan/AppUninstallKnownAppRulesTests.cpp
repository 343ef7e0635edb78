// The known-application rules on a fake home.

#include "AppUninstallStageRun.hpp"

#include "Services/AppUninstall/Scan/AppUninstallKnownAppRules.hpp"

#include <gtest/gtest.h>

#include <QList>

#include <utility>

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

struct KnownLeftoverCase {
    StageTarget target;
    QList<std::pair<const char*, const char*>> found; // path and reason
};

// Every leftover of every family, written out with its reason: each family offers exactly its own.
TEST(AppUninstallKnownAppRulesStage, EveryKnownLeftoverOfTheTableIsOffered)
{
    FakeTree tree{
        {"home/Library/HTTPStorages/dev.zed.Zed-Preview", Node::folder},
        {"home/Library/HTTPStorages/dev.zed.Zed-Nightly", Node::file},
        {"home/Library/Caches/Huawei", Node::folder},
        {"home/Library/Logs/Huawei", Node::folder},
        {"home/.android/cache", Node::folder},
        {"home/.android/build-cache", Node::folder},
        {"home/.android/breakpad", Node::folder},
        {"home/Library/Application Support/Google/AndroidStudio2024.1", Node::folder},
        {"home/.cache/Google/AndroidStudio2024.1", Node::folder},
        {"home/.local/share/Google/AndroidStudio2024.1", Node::folder},
        {"home/Library/Developer/Xcode/DerivedData", Node::folder},
        {"home/Library/Developer/Xcode/iOS DeviceSupport", Node::folder},
        {"home/Library/Developer/Xcode/macOS DeviceSupport", Node::folder},
        {"home/Library/Developer/Xcode/watchOS DeviceSupport", Node::folder},
        {"home/Library/Developer/Xcode/tvOS DeviceSupport", Node::folder},
        {"home/Library/Developer/Xcode/xrOS DeviceSupport", Node::folder},
        {"home/Library/Developer/CoreSimulator/Caches", Node::folder},
        {"home/.Xcode", Node::folder},
        {"home/.vscode", Node::folder},
        {"home/Library/Application Support/Code/User/globalStorage/raycast.raycast", Node::folder},
        {"home/Library/Caches/com.microsoft.VSCode", Node::folder},
        {"home/Library/Caches/com.microsoft.VSCode.ShipIt", Node::folder},
        {"home/.vscode-insiders", Node::folder},
        {"home/Library/Application Support/Code - Insiders", Node::folder},
        {"home/Library/Caches/com.microsoft.VSCodeInsiders", Node::folder},
        {"home/Library/Caches/com.microsoft.VSCodeInsiders.ShipIt", Node::folder},
        {"home/.config/Code - Insiders", Node::folder},
        {"home/Library/Application Support/JetBrains/PyCharm", Node::folder},
        {"home/Library/Caches/JetBrains/PyCharm", Node::folder},
        {"home/Library/Logs/JetBrains/PyCharm", Node::folder},
        {"home/.config/JetBrains/PyCharm", Node::folder},
        {"home/.cache/JetBrains/PyCharm", Node::folder},
        {"home/.docker/buildx", Node::folder},
        {"home/.docker/scan", Node::folder},
        {"home/.mobiledev", Node::folder},
        {"home/Library/Application Support/AnkiProgramFiles", Node::folder},
        {"home/Library/Unity", Node::folder},
        {"home/.local/share/unity3d", Node::folder},
        {"home/Library/Application Support/Epic", Node::folder},
        {"home/Library/Application Support/Godot", Node::folder},
        {"home/.local/share/godot", Node::folder},
        {"home/.cache/godot", Node::folder},
        {"home/Library/Application Support/com.raycast.macos", Node::folder},
        {"home/Library/Application Scripts/com.raycast.macos.Helper", Node::folder},
        {"home/Library/Containers/com.raycast.shared", Node::folder},
        // Files: the containers walk takes folders, so these are reached only by their own rows.
        {"home/Library/Containers/com.raycast.macos.BrowserExtension", Node::file},
        {"home/Library/Containers/com.raycast.macos.RaycastAppIntents", Node::file},
    };
    const char* xcode = "Regenerable Xcode cache or device support files";
    const char* jetBrains = "Common JetBrains data folder";
    const char* raycast = "Common Raycast related folder";
    const KnownLeftoverCase cases[] = {
        {{"Zed Preview", "dev.zed.Zed-Preview"},
         {{"home/Library/HTTPStorages/dev.zed.Zed-Nightly", "Zed versions share this HTTP storage; review it manually"},
          {"home/Library/HTTPStorages/dev.zed.Zed-Preview", "Zed versions share this HTTP storage; review it manually"}}},
        {{"DevEco Studio", std::nullopt},
         {{"home/Library/Caches/Huawei", "Regenerable DevEco cache"}, {"home/Library/Logs/Huawei", "DevEco log folder"}}},
        {{"Android Studio", std::nullopt},
         {{"home/.android/breakpad", "Android Studio crash cache"},
          {"home/.android/build-cache", "Android Studio build cache"},
          {"home/.android/cache", "Regenerable Android Studio cache"},
          {"home/.cache/Google/AndroidStudio2024.1", "Common Android Studio data folder"},
          {"home/.local/share/Google/AndroidStudio2024.1", "Common Android Studio data folder"},
          {"home/Library/Application Support/Google/AndroidStudio2024.1", "Common Android Studio data folder"}}},
        {{"Xcode", std::nullopt},
         {{"home/.Xcode", xcode},
          {"home/Library/Developer/CoreSimulator/Caches", xcode},
          {"home/Library/Developer/Xcode/DerivedData", xcode},
          {"home/Library/Developer/Xcode/iOS DeviceSupport", xcode},
          {"home/Library/Developer/Xcode/macOS DeviceSupport", xcode},
          {"home/Library/Developer/Xcode/tvOS DeviceSupport", xcode},
          {"home/Library/Developer/Xcode/watchOS DeviceSupport", xcode},
          {"home/Library/Developer/Xcode/xrOS DeviceSupport", xcode}}},
        {{"Visual Studio Code", "com.microsoft.VSCode"},
         {{"home/.vscode", "Common VS Code data folder"},
          {"home/Library/Application Support/Code", "Common VS Code data folder"},
          {"home/Library/Caches/com.microsoft.VSCode", "Common VS Code cache"},
          {"home/Library/Caches/com.microsoft.VSCode.ShipIt", "VS Code update cache"}}},
        {{"Visual Studio Code - Insiders", "com.microsoft.VSCodeInsiders"},
         {{"home/.config/Code - Insiders", "Common VS Code Insiders data folder"},
          {"home/.vscode-insiders", "Common VS Code Insiders data folder"},
          {"home/Library/Application Support/Code - Insiders", "Common VS Code Insiders data folder"},
          {"home/Library/Caches/com.microsoft.VSCodeInsiders", "Common VS Code Insiders cache"},
          {"home/Library/Caches/com.microsoft.VSCodeInsiders.ShipIt", "VS Code Insiders update cache"}}},
        {{"PyCharm", std::nullopt},
         {{"home/.cache/JetBrains/PyCharm", jetBrains},
          {"home/.config/JetBrains/PyCharm", jetBrains},
          {"home/Library/Application Support/JetBrains/PyCharm", jetBrains},
          {"home/Library/Caches/JetBrains/PyCharm", jetBrains},
          {"home/Library/Logs/JetBrains/PyCharm", jetBrains}}},
        {{"Docker", std::nullopt},
         {{"home/.docker/buildx", "Regenerable Docker cache"}, {"home/.docker/scan", "Regenerable Docker cache"}}},
        {{"Maestro Studio", std::nullopt}, {{"home/.mobiledev", "Common Maestro Studio data folder"}}},
        {{"Anki", std::nullopt}, {{"home/Library/Application Support/AnkiProgramFiles", "Anki support files"}}},
        {{"Unity Hub", std::nullopt},
         {{"home/.local/share/unity3d", "Common Unity data folder"}, {"home/Library/Unity", "Common Unity data folder"}}},
        {{"Unreal Editor", std::nullopt}, {{"home/Library/Application Support/Epic", "Common Unreal/Epic data folder"}}},
        {{"Godot", std::nullopt},
         {{"home/.cache/godot", "Common Godot data folder"},
          {"home/.local/share/godot", "Common Godot data folder"},
          {"home/Library/Application Support/Godot", "Common Godot data folder"}}},
        {{"Raycast", "com.raycast.macos"},
         {{"home/Library/Application Scripts/com.raycast.macos.Helper", raycast},
          {"home/Library/Application Support/Code/User/globalStorage/raycast.raycast", "Raycast extension data in VS Code"},
          {"home/Library/Application Support/com.raycast.macos", raycast},
          {"home/Library/Containers/com.raycast.macos.BrowserExtension", "Raycast browser extension container"},
          {"home/Library/Containers/com.raycast.macos.RaycastAppIntents", "Raycast App Intents container"},
          {"home/Library/Containers/com.raycast.shared", raycast}}},
    };
    for (const KnownLeftoverCase& c : cases) {
        const StageFindings found = StageRun(tree, c.target).stage(AppUninstallKnownAppRules::scanKnownAppRules);
        QStringList paths;
        for (const auto& [path, reason] : c.found) {
            paths.append(QString::fromUtf8(path));
            // A path the collector holds for manual review keeps the rule's reason in front of its note.
            EXPECT_TRUE(found.reasons.value(QString::fromUtf8(path)).startsWith(QString::fromUtf8(reason)))
                << c.target.name.toStdString() << ": " << path << ": " << found.reasons.value(QString::fromUtf8(path)).toStdString();
        }
        paths.sort();
        EXPECT_EQ(found.possible, paths) << c.target.name.toStdString();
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
