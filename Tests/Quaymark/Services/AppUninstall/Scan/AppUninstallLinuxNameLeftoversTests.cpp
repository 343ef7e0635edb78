// The Linux name stage on a fake home whose XDG folders lie apart from it.

#include "AppUninstallStageRun.hpp"

#include "Services/AppUninstall/Scan/AppUninstallLinuxNameLeftovers.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::app_uninstall_fake_tree;

namespace app_uninstall_linux_name_leftovers_test {

TEST(AppUninstallLinuxNameLeftoversStage, FindsXdgFoldersDotFilesAndUserUnits)
{
    FakeTree tree{
        {"xdg/config/FooBar", Node::folder},
        {"xdg/data/foobar", Node::folder},
        {"xdg/cache/foo-bar", Node::folder},
        {"xdg/state/foobar", Node::file},
        {"home/.foobar", Node::folder},
        {"home/.foobarrc", Node::file},
        {"xdg/config/systemd/user/foobar.service", Node::file},
        {"xdg/config/systemd/user/FooBar-sync.timer", Node::file},
        {"xdg/config/systemd/user/foobarx.service", Node::file},
        {"xdg/config/systemd/user/other.service", Node::file},
        {"xdg/config/systemd/user/foobar.conf", Node::file},
        {"xdg/config/systemd/user/foobar-sync.timer.d/override.conf", Node::file},
        {"xdg/config/systemd/user/other.service.d/override.conf", Node::file},
        {"xdg/config/systemd/user/foobar.d", Node::folder},
        {"xdg/config/systemd/user/default.target.wants/foobar.service", Node::link, "xdg/config/systemd/user/foobar.service"},
        {"xdg/config/systemd/user/default.target.wants/other.service", Node::link, "xdg/config/systemd/user/other.service"},
        {"xdg/config/Other", Node::folder},
    };
    StageRun run(tree, {"Foo Bar", std::nullopt});
    run.useSeparateXdgFolders();
    const StageFindings found = run.stage(AppUninstallLinuxNameLeftovers::scanLinuxNameLeftovers);
    EXPECT_TRUE(found.certain.isEmpty());
    EXPECT_EQ(found.possible, QStringList({
                                  "home/.foobar",
                                  "home/.foobarrc",
                                  "xdg/cache/foo-bar",
                                  "xdg/config/FooBar",
                                  "xdg/config/systemd/user/FooBar-sync.timer",
                                  "xdg/config/systemd/user/default.target.wants/foobar.service",
                                  "xdg/config/systemd/user/foobar-sync.timer.d",
                                  "xdg/config/systemd/user/foobar.service",
                                  "xdg/data/foobar",
                                  "xdg/state/foobar",
                              }));
    EXPECT_EQ(found.reasons.value("xdg/config/FooBar"), "App name match: FooBar");
    EXPECT_EQ(found.reasons.value("xdg/config/systemd/user/foobar.service"), "User service unit name match: FooBar");
}

// An application named like a base folder never offers the folder itself; the user's keys are
// offered only for review, with the high-risk note.
TEST(AppUninstallLinuxNameLeftoversStage, BaseFoldersAreNeverOfferedAndKeysOnlyForReview)
{
    FakeTree tree{
        {"home/.local/share/keyrings", Node::folder},
        {"home/.local/state", Node::folder},
        {"home/.config/local", Node::folder},
        {"home/.cache", Node::folder},
        {"home/.ssh", Node::folder},
        {"home/.gnupg", Node::folder},
        {"home/.var", Node::folder},
    };
    const struct {
        const char* name;
        QStringList possible;
        bool forReview;
    } cases[] = {
        {"Local", {"home/.config/local"}, false},
        {"Config", {}, false},
        {"Cache", {}, false},
        {"Var", {}, false},
        {"State", {}, false},
        {"ssh", {"home/.ssh"}, true},
        {"GnuPG", {"home/.gnupg"}, true},
        {"Keyrings", {"home/.local/share/keyrings"}, true},
    };
    for (const auto& c : cases) {
        const StageFindings found = StageRun(tree, {c.name, std::nullopt}).stage(AppUninstallLinuxNameLeftovers::scanLinuxNameLeftovers);
        EXPECT_EQ(found.possible, c.possible) << c.name;
        EXPECT_TRUE(found.certain.isEmpty()) << c.name;
        for (const QString& path : found.possible) {
            EXPECT_FALSE(found.selected.contains(path)) << c.name;
            EXPECT_EQ(found.reasons.value(path).contains(QLatin1String("high-risk")), c.forReview)
                << c.name << ": " << found.reasons.value(path).toStdString();
        }
    }
}

TEST(AppUninstallLinuxNameLeftoversStage, CancelledScanAddsNothing)
{
    FakeTree tree{{"xdg/config/foobar", Node::folder}, {"xdg/config/systemd/user/foobar.service", Node::file}};
    StageRun run(tree, {"foobar", std::nullopt});
    run.useSeparateXdgFolders();
    run.cancel();
    EXPECT_TRUE(run.stage(AppUninstallLinuxNameLeftovers::scanLinuxNameLeftovers).possible.isEmpty());
}

} // namespace app_uninstall_linux_name_leftovers_test
