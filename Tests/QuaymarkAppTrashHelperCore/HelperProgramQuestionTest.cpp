// The real helper run as root (see HelperProgramHarness), stopped while it asks the administrator.
#include "HelperFakePolkit.hpp"
#include "HelperProgramHarness.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::FakeHelperPolkit;
using quaymark::testing::HelperProgramHarness;

namespace {

// The ".trashinfo" files of a Trash that name no entry of its files folder.
std::vector<std::string> reservationsNamingNothing(const std::filesystem::path& trash)
{
    std::vector<std::string> orphans;
    if (!std::filesystem::exists(trash / "info"))
        return orphans;
    for (const auto& entry : std::filesystem::directory_iterator(trash / "info")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".trashinfo"))
            continue;
        const std::string item = name.substr(0, name.size() - std::string_view(".trashinfo").size());
        if (!std::filesystem::exists(std::filesystem::symlink_status(trash / "files" / item)))
            orphans.push_back(name);
    }
    return orphans;
}

} // namespace

// A move in the requester's home that the kernel refuses them (a folder of root's) goes to the
// administrator; the helper is stopped by SIGKILL as it asks, once and again. No kill leaves a
// ".trashinfo" naming nothing, the item stays where it was, and the next start serves.
TEST(HelperAsRootKilledAsking, AKillWhileTheAdministratorIsAskedLeavesNoTrashInformationNamingNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    FakeHelperPolkit polkit;
    polkit.authorizes = true;
    PrivateBus bus(true);
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection polkitBus = bus.connect(QStringLiteral("helper-root-test-polkit-kill-asking"));
    ASSERT_TRUE(polkitBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit));
    ASSERT_TRUE(polkitBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
    const auto pump = [] { QCoreApplication::processEvents(); };
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    const std::filesystem::path config = helper.home + "/.config";
    std::filesystem::create_directories(config);
    ::chmod(config.c_str(), 0755);
    std::ofstream(config / "Roots") << "root's";
    const std::filesystem::path trash = helper.home + "/.local/share/Trash";
    constexpr int kills = 3;
    int orphansLeft = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        helper.extraEnvironment = {{"QUAYMARK_TRASH_HELPER_TEST_KILL_AT_STEP", "0"}};
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
        const auto killed = helper.askAsServedUser({{1, AppTrashHelperOperation::trashItem, (config / "Roots").string()}}, pump);
        ASSERT_EQ(killed.size(), 1u) << helper.requesterEnd() << "\n" << helper.journal();
        EXPECT_FALSE(killed[0]) << killed[0]->message;
        ASSERT_TRUE(helper.waitForExit());
        const auto orphans = reservationsNamingNothing(trash);
        orphansLeft += static_cast<int>(orphans.size());
        EXPECT_TRUE(orphans.empty()) << orphans.front();
        EXPECT_TRUE(std::filesystem::exists(config / "Roots"));
        // What the killed helper left is settled before the next start serves.
        helper.extraEnvironment.clear();
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
        const auto after = helper.askAsServedUser({{2, AppTrashHelperOperation::healthCheck, {}}}, pump);
        ASSERT_EQ(after.size(), 1u);
        ASSERT_TRUE(after[0]) << helper.journal();
        ASSERT_TRUE(helper.waitForExit());
        EXPECT_TRUE(reservationsNamingNothing(trash).empty());
    }
    EXPECT_EQ(polkit.checks.size(), 0) << "killed before the question reached polkit";
    std::printf("killed while asking: %d kills, %d .trashinfo naming nothing\n", kills, orphansLeft);

    // Not killed, the administrator's yes moves it, with its Trash information.
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
    const auto moved = helper.askAsServedUser({{3, AppTrashHelperOperation::trashItem, (config / "Roots").string()}}, pump);
    ASSERT_EQ(moved.size(), 1u) << helper.journal();
    ASSERT_TRUE(moved[0]) << helper.journal();
    EXPECT_TRUE(moved[0]->ok) << moved[0]->message << "\n" << helper.journal();
    EXPECT_TRUE(std::filesystem::exists(trash / "files/Roots"));
    EXPECT_TRUE(std::filesystem::exists(trash / "info/Roots.trashinfo"));
    EXPECT_TRUE(reservationsNamingNothing(trash).empty());
}
