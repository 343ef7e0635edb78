// The application-name stage on a fake home and system root.

#include "AppUninstallStageRun.hpp"

#include "Services/AppUninstall/Scan/AppUninstallNameLocations.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::app_uninstall_fake_tree;

namespace app_uninstall_name_locations_test {

TEST(AppUninstallNameLocationsStage, FindsNamedLocationsAsPossible)
{
    FakeTree tree{
        {"home/Library/Application Support/Foo Bar", Node::folder},
        {"home/Library/Preferences/FooBar.plist", Node::file},
        {"home/Library/Audio/Plug-Ins/VST3/Foo Bar.vst3", Node::folder},
        {"home/.foobarrc", Node::file},
        {"home/.foobar", Node::folder},
        {"home/.cache/foo-bar", Node::link, "/nonexistent"},
        {"home/Library/Caches/Foo", Node::folder},
        {"root/Users/Shared/foobar", Node::folder},
        {"root/Library/Frameworks/FooBar.framework", Node::folder},
    };
    const StageRun run(tree, {"Foo Bar", std::nullopt});
    const StageFindings found = run.stage(AppUninstallNameLocations::scanNameExactPaths);
    EXPECT_TRUE(found.certain.isEmpty());
    EXPECT_EQ(found.possible, QStringList({
                                  "home/.cache/foo-bar",
                                  "home/.foobar",
                                  "home/.foobarrc",
                                  "home/Library/Application Support/Foo Bar",
                                  "home/Library/Audio/Plug-Ins/VST3/Foo Bar.vst3",
                                  "home/Library/Preferences/FooBar.plist",
                                  "root/Library/Frameworks/FooBar.framework",
                                  "root/Users/Shared/foobar",
                              }));
    EXPECT_EQ(found.reasons.value("home/Library/Application Support/Foo Bar"), "App name match: Foo Bar");
}

// One folder reached under two paths (here through a linked parent, as one entry is under two
// spellings on a case-insensitive volume) gives one item.
TEST(AppUninstallNameLocationsStage, OneFolderUnderTwoPathsIsListedOnce)
{
    FakeTree tree{{"home/.config/foobar", Node::folder}, {"home/.cache", Node::link, "home/.config"}};
    const StageRun run(tree, {"FooBar", std::nullopt});
    EXPECT_EQ(run.stage(AppUninstallNameLocations::scanNameExactPaths).possible, QStringList({"home/.config/foobar"}));
}

// An application named "Local" or "Config" never offers ~/.local or ~/.config.
TEST(AppUninstallNameLocationsStage, HomeBaseFoldersAreNeverOffered)
{
    FakeTree tree{{"home/.local/share", Node::folder}, {"home/.config", Node::folder}, {"home/.cache", Node::folder}};
    for (const char* name : {"Local", "Config", "Cache"})
        EXPECT_TRUE(StageRun(tree, {name, std::nullopt}).stage(AppUninstallNameLocations::scanNameExactPaths).possible.isEmpty())
            << name;
}

TEST(AppUninstallNameLocationsStage, NoVariantOrCancelledScanAddsNothing)
{
    FakeTree tree{{"home/Library/Application Support/Foo", Node::folder}};
    EXPECT_TRUE(StageRun(tree, {"F", std::nullopt}).stage(AppUninstallNameLocations::scanNameExactPaths).possible.isEmpty());
    StageRun cancelled(tree, {"Foo", std::nullopt});
    cancelled.cancel();
    EXPECT_TRUE(cancelled.stage(AppUninstallNameLocations::scanNameExactPaths).possible.isEmpty());
}

} // namespace app_uninstall_name_locations_test
