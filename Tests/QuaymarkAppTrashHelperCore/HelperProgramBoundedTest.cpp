// The real helper run as root (see HelperProgramHarness) next to a FUSE file system that never
// answers: every request is answered within a bound, and the helper still ends.
#include "HelperProgramHarness.hpp"
#include "StallingFuseMount.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using namespace quaymark;
using quaymark::testing::HelperProgramHarness;
using quaymark::testing::StallingFuseMount;

namespace {

AppTrashHelperRequest stallingMoveRecord(std::uint64_t id, const std::string& path)
{
    return {id, AppTrashHelperOperation::trashItem, path};
}

// A folder of the requester's in its home, for a mount.
void makeStallingMountPoint(const HelperProgramHarness& helper, const std::string& path)
{
    std::filesystem::create_directories(path);
    for (std::filesystem::path walked = path; walked.string().size() > helper.home.size(); walked = walked.parent_path())
        ASSERT_EQ(::chown(walked.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
}

} // namespace

// A user's FUSE mount (allow_other) in their home whose server never answers: a move of an item
// on it is refused as lying on another file system before anything is asked of it, so it holds
// no place, and the requester's other moves go on.
TEST(HelperAsRootStalling, AnItemOnAFileSystemThatNeverAnswersIsRefusedBeforeItIsAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "this machine has no /dev/fuse";
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    const std::string remote = helper.home + "/.config/remote";
    makeStallingMountPoint(helper, remote);
    const std::string own = helper.home + "/.config/Own";
    helper.makeFile(own, "{}");
    ASSERT_EQ(::chown(own.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
    StallingFuseMount fuse(remote);
    if (!fuse.isMounted())
        GTEST_SKIP() << fuse.why;
    // Bounded in any case, so that a fault shows as a reply rather than a hang of the test.
    helper.extraEnvironment = {{"QUAYMARK_TRASH_HELPER_TEST_REQUEST_DEADLINE_MS", "4000"}};
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();

    // More than a uid's places, one after another on four connections.
    std::vector<HelperProgramHarness::Step> steps;
    for (int index = 0; index < 8; ++index)
        steps.push_back({index % HelperProgramHarness::maximumConnections, stallingMoveRecord(static_cast<std::uint64_t>(index + 1), remote + "/item")});
    steps.push_back({0, stallingMoveRecord(9, own)});
    const auto replies = helper.runAsServedUser(steps);
    ASSERT_EQ(replies.size(), steps.size()) << helper.requesterEnd() << "\n" << helper.journal();
    for (std::size_t index = 0; index + 1 < replies.size(); ++index) {
        ASSERT_TRUE(replies[index]) << "request " << index + 1 << " was not answered\n" << helper.journal();
        EXPECT_FALSE(replies[index]->ok);
        EXPECT_EQ(replies[index]->errorCode, AppTrashHelperErrorCode::io) << replies[index]->message;
    }
    ASSERT_TRUE(replies.back()) << helper.journal();
    EXPECT_TRUE(replies.back()->ok) << replies.back()->message;
    EXPECT_EQ(fuse.requestsFrom(static_cast<pid_t>(helper.processId())), 0u) << "the helper asked the file system that never answers";
    std::printf("stalling FUSE, item on it: %zu requests, %zu answered, %zu requests of the helper (%zu of any program) reached the file system\n", steps.size(),
                static_cast<std::size_t>(std::count_if(replies.begin(), replies.end(), [](const auto& reply) { return reply.has_value(); })),
                fuse.requestsFrom(static_cast<pid_t>(helper.processId())), fuse.requestsSeen());
}

// The requester's home on a FUSE mount whose server never answers (their Trash's own file
// system): each move is given up at its deadline with a reply saying so, a uid leaves at most a
// few threads waiting in the kernel (one more move is refused at once), its places are freed, and
// the helper's serving ends once its last connection closed; the process is gone as soon as the
// kernel lets its waiting threads go.
TEST(HelperAsRootStalling, AMovePastItsDeadlineIsGivenUpAndTheHelperStillEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "this machine has no /dev/fuse";
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    auto fuse = std::make_unique<StallingFuseMount>(helper.home);
    if (!fuse->isMounted())
        GTEST_SKIP() << fuse->why;
    helper.extraEnvironment = {{"QUAYMARK_TRASH_HELPER_TEST_REQUEST_DEADLINE_MS", "1500"}};
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();

    constexpr std::size_t moves = 6;
    std::vector<HelperProgramHarness::Step> steps;
    for (std::size_t index = 0; index < moves; ++index)
        steps.push_back({static_cast<int>(index % 2), stallingMoveRecord(index + 1, helper.home + "/.config/Item" + std::to_string(index))});
    steps.push_back(HelperProgramHarness::Step{2, AppTrashHelperRequest{7, AppTrashHelperOperation::healthCheck, {}}});
    const auto replies = helper.runAsServedUser(steps);
    ASSERT_EQ(replies.size(), steps.size()) << helper.requesterEnd() << "\n" << helper.journal();
    std::size_t givenUp = 0;
    std::size_t refusedAtOnce = 0;
    for (std::size_t index = 0; index < moves; ++index) {
        ASSERT_TRUE(replies[index]) << "move " << index + 1 << " was not answered\n" << helper.journal();
        EXPECT_FALSE(replies[index]->ok);
        EXPECT_EQ(replies[index]->errorCode, AppTrashHelperErrorCode::busy) << replies[index]->message;
        givenUp += replies[index]->message.find("放弃") != std::string::npos;
        refusedAtOnce += replies[index]->message.find("请稍后重试") != std::string::npos;
    }
    EXPECT_GE(fuse->requestsSeen(), 1u);
    EXPECT_EQ(givenUp, 4u) << helper.journal();
    EXPECT_EQ(refusedAtOnce, 2u) << helper.journal();
    ASSERT_TRUE(replies.back()) << "the health check after them was not answered\n" << helper.journal();
    EXPECT_TRUE(replies.back()->ok);
    EXPECT_NE(helper.journal().find("the file system did not answer"), std::string::npos) << helper.journal();
    // Every connection closed: the helper stops serving although four threads wait in the kernel,
    // which holds them until their file system answers or goes.
    EXPECT_TRUE(helper.waitForJournal("ended serving; 4 given-up moves still wait")) << helper.journal();
    const std::size_t seen = fuse->requestsSeen();
    fuse.reset();
    ASSERT_TRUE(helper.waitForExit()) << helper.journal();
    EXPECT_EQ(helper.exitCode(), 0) << helper.journal();
    std::printf("stalling FUSE as the home: %zu moves, %zu given up, %zu refused at once, %zu requests reached it, helper ended %d\n",
                moves, givenUp, refusedAtOnce, seen, helper.isRunning() ? 0 : 1);
}
