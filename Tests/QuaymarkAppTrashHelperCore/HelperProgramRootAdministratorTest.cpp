// The real helper run as root (see HelperProgramHarness) on the administrator's path: the
// questions polkit is asked, their bounds, and a kill at any step of the path.
#include "HelperProgramRootFixture.hpp"

using namespace helper_root_test;

namespace {

// The helper started with /opt on its base folder, where an application /opt/App has a program
// of root's and an entry naming it.
bool startWithOptApplication(HelperProgramHarness& helper, const std::string& busAddress)
{
    helper.optIsBase = true;
    if (!helper.start(HelperProgramHarness::ownExecutable(), busAddress))
        return false;
    std::filesystem::create_directories(helper.base / "App/bin");
    std::ofstream(helper.base / "App/bin/app") << "root's";
    std::ofstream(helper.localApplications() / "app.desktop") << "[Desktop Entry]\nType=Application\nName=App\nExec=/opt/App/bin/app\n";
    return true;
}

// Eight users each ask four moves of root's files in their homes, and the administrator leaves
// every question open: each user waits for one answer at most (its other moves are refused at
// once), and a ninth user is served while the eight wait.
TEST(HelperAsRootAdministrator, EightUsersWaitingForAnAdministratorDoNotShutOutANinth)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    RootTestPolkit polkit(QStringLiteral("helper-root-test-polkit-waits"));
    if (!polkit.up)
        GTEST_SKIP() << "dbus-daemon is not installed";
    polkit.polkit.holds = true;
    const auto pump = [] { QCoreApplication::processEvents(); };
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    constexpr uid_t firstUid = 60031;
    constexpr int users = 8;
    addUsers(helper, firstUid, users);
    for (int user = 0; user < users; ++user) {
        const std::filesystem::path config = homeOf(helper, firstUid + static_cast<uid_t>(user)) + "/.config";
        std::filesystem::create_directories(config);
        ::chmod(config.c_str(), 0755);
        for (int item = 0; item < 4; ++item)
            std::ofstream(config / ("Item" + std::to_string(item))) << "root's";
    }
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), polkit.address())) << helper.journal();

    int release[2];
    int sent[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(sent, O_CLOEXEC), 0);
    const std::string socketPath = helper.socketPath;
    std::vector<std::vector<std::uint8_t>> frames;
    for (int user = 0; user < users; ++user) {
        for (int item = 0; item < 4; ++item) {
            const std::string path = homeOf(helper, firstUid + static_cast<uid_t>(user)) + "/.config/Item" + std::to_string(item);
            frames.push_back(encodeAppTrashHelperRequest(trashRecord(static_cast<std::uint64_t>(item + 1), path)).value());
        }
    }
    std::vector<pid_t> waiters;
    for (int user = 0; user < users; ++user) {
        waiters.push_back(forkAs(firstUid + static_cast<uid_t>(user), [&, user] {
            ::close(release[1]);
            int fds[4];
            for (int item = 0; item < 4; ++item) {
                fds[item] = quaymark::testing::connectToHelperSocket(socketPath);
                const auto& frame = frames[static_cast<std::size_t>(user * 4 + item)];
                if (fds[item] < 0 || ::send(fds[item], frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
                    return 2;
            }
            // Tells how many of its four were answered before the release.
            int answered = 0;
            bool replied[4] = {};
            for (;;) {
                struct pollfd waits[5] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {fds[2], POLLIN, 0}, {fds[3], POLLIN, 0}, {release[0], POLLIN, 0}};
                if (::poll(waits, 5, -1) < 0)
                    return 3;
                if (waits[4].revents != 0)
                    return 0;
                for (int item = 0; item < 4; ++item) {
                    if (!replied[item] && waits[item].revents != 0) {
                        replied[item] = true;
                        char any[4096];
                        if (::recv(fds[item], any, sizeof any, 0) > 0)
                            ++answered;
                        if (answered == 3 && ::write(sent[1], "3", 1) != 1)
                            return 4;
                    }
                }
            }
        }));
    }
    ::close(release[0]);
    ::close(sent[1]);
    const std::shared_ptr<void> reap(nullptr, [&](void*) {
        ::close(release[1]);
        ::close(sent[0]);
        for (const pid_t waiter : waiters)
            exitStatusOf(waiter);
    });
    // Each user's three other moves are answered, and one question of each stays open.
    QElapsedTimer waited;
    waited.start();
    int refusedAtOnce = 0;
    while ((refusedAtOnce < users || polkit.polkit.held.size() < users) && waited.elapsed() < 2 * HelperProgramHarness::patienceMs) {
        pump();
        struct pollfd readable{sent[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&readable, 1, 10) == 1 && ::read(sent[0], &byte, 1) == 1)
            ++refusedAtOnce;
    }
    ASSERT_EQ(refusedAtOnce, users) << helper.journal();
    ASSERT_EQ(polkit.polkit.held.size(), users) << helper.journal();

    const std::string item = helper.otherHome + "/.config/Ninth";
    helper.makeFile(item + "/settings", "{}");
    for (const std::string& path : {helper.otherHome + "/.config", item, item + "/settings"})
        ASSERT_EQ(::chown(path.c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    const auto replies = helper.runAsServedUser({{0, trashRecord(9, item)}}, pump, HelperProgramHarness::otherRequesterUid);
    ASSERT_EQ(replies.size(), 1u) << helper.requesterEnd();
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    // Still one open question a user, never more.
    EXPECT_EQ(polkit.polkit.checks.size(), users);
    EXPECT_NE(helper.journal().find("a request of this uid already waits for an answer"), std::string::npos) << helper.journal();
}

// The administrator is asked about the very item and its owner, inside a home as outside; a user
// is asked about at most six items a minute, the others refused before polkit hears of them.
TEST(HelperAsRootAdministrator, TheQuestionNamesTheItemAndItsOwnerAndIsBoundedPerMinute)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    RootTestPolkit polkit(QStringLiteral("helper-root-test-polkit-details"));
    if (!polkit.up)
        GTEST_SKIP() << "dbus-daemon is not installed";
    polkit.polkit.authorizes = false;
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), polkit.address())) << helper.journal();
    const std::filesystem::path config = helper.home + "/.config";
    std::filesystem::create_directories(config);
    ::chmod(config.c_str(), 0755);
    for (int item = 0; item < 8; ++item)
        std::ofstream(config / ("Other" + std::to_string(item))) << "the other user's";
    // In a folder of root's in the home: one item is the other requester's, the others root's.
    ASSERT_EQ(::chown((config / "Other0").c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    std::vector<AppTrashHelperRequest> requests;
    for (int item = 0; item < 8; ++item)
        requests.push_back(trashRecord(static_cast<std::uint64_t>(item + 1), config.string() + "/Other" + std::to_string(item)));
    const auto replies = helper.askAsServedUser(requests, [] { QCoreApplication::processEvents(); });
    ASSERT_EQ(replies.size(), 8u) << helper.journal();
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply) << helper.journal();
        EXPECT_FALSE(reply->ok);
    }
    ASSERT_EQ(polkit.polkit.checks.size(), 6) << helper.journal();
    EXPECT_EQ(polkit.polkit.checks[0].details.value(QStringLiteral("path")).toStdString(), config.string() + "/Other0");
    EXPECT_EQ(polkit.polkit.checks[0].details.value(QStringLiteral("owner")).toStdString(), "quaymark-other (uid 60002)");
    EXPECT_EQ(polkit.polkit.checks[1].details.value(QStringLiteral("path")).toStdString(), config.string() + "/Other1");
    EXPECT_EQ(polkit.polkit.checks[1].details.value(QStringLiteral("owner")).toStdString(), "root (uid 0)");
    EXPECT_NE(helper.journal().find("6 questions for this uid in the last minute"), std::string::npos) << helper.journal();
    for (int item = 0; item < 8; ++item)
        EXPECT_TRUE(std::filesystem::exists(config / ("Other" + std::to_string(item))));

    // A new start does not begin the minute anew.
    ASSERT_TRUE(helper.waitForExit());
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), polkit.address())) << helper.journal();
    const auto again = helper.askAsServedUser({trashRecord(9, config.string() + "/Other0")}, [] { QCoreApplication::processEvents(); });
    ASSERT_EQ(again.size(), 1u) << helper.journal();
    ASSERT_TRUE(again[0]) << helper.journal();
    EXPECT_FALSE(again[0]->ok);
    EXPECT_EQ(polkit.polkit.checks.size(), 6) << helper.journal();
}

// The policy's message names the item and its owner, as the helper's details give them.
TEST(HelperPolkitPolicy, TheMessageNamesTheItemAndItsOwner)
{
    QFile policy(QStringLiteral(QUAYMARK_SOURCE_DIR "/../Packaging/polkit/com.quaymark.Quaymark.trash-helper.policy"));
    ASSERT_TRUE(policy.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(policy.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("$(path)")));
    EXPECT_TRUE(text.contains(QStringLiteral("$(owner)")));
    EXPECT_FALSE(text.contains(QStringLiteral("outside your home")));
}

// On the administrator's path the renames run with root's rights: a Trash folder of root's in the
// requester's home (one they could not have made) still takes nothing, whatever polkit says.
TEST(HelperAsRootAdministrator, ATrashFolderOfRootsTakesNothingEvenAfterTheAdministratorsYes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    RootTestPolkit polkit(QStringLiteral("helper-root-test-polkit-root-trash"));
    if (!polkit.up)
        GTEST_SKIP() << "dbus-daemon is not installed";
    polkit.polkit.authorizes = true;
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(startWithOptApplication(helper, polkit.address())) << helper.journal();
    const std::filesystem::path trash = helper.optHost(helper.home + "/.local/share/Trash");
    for (const char* folder : {"files", "info"})
        std::filesystem::create_directories(trash / folder);
    for (const std::filesystem::path& folder : {trash.parent_path().parent_path(), trash.parent_path(), trash, trash / "info"}) {
        ASSERT_EQ(::chown(folder.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
    // Root's, as an administrator's mistake or another's trick may leave it.
    ASSERT_EQ(::chmod((trash / "files").c_str(), 0755), 0);
    const auto replies = helper.askAsServedUser({trashRecord(1, "/opt/App")}, [] { QCoreApplication::processEvents(); });
    ASSERT_EQ(replies.size(), 1u) << helper.journal();
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_FALSE(replies[0]->ok);
    EXPECT_EQ(replies[0]->errorCode, AppTrashHelperErrorCode::permissionDenied) << replies[0]->message;
    EXPECT_TRUE(std::filesystem::exists(helper.base / "App/bin/app"));
    EXPECT_TRUE(std::filesystem::is_empty(trash / "files"));
    EXPECT_TRUE(std::filesystem::is_empty(trash / "info"));
}

} // namespace

// The administrator's path stopped by SIGKILL at each of its steps, from its record written to
// all done but the record's removal: the next start puts the item back, or finishes it into the
// Trash with a ".trashinfo" naming it, and leaves nothing staged. While it lies staged, no other
// user lists or reaches the staging folders.
TEST(HelperAsRootKilled, AKillAtAnyStepOfTheAdministratorsPathLosesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    FakeHelperPolkit polkit;
    polkit.authorizes = true;
    PrivateBus bus(true);
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection polkitBus = bus.connect(QStringLiteral("helper-root-test-polkit-kill"));
    ASSERT_TRUE(polkitBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit));
    ASSERT_TRUE(polkitBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
    const auto pump = [] { QCoreApplication::processEvents(); };
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        HelperProgramHarness helper(true);
        ASSERT_TRUE(helper.isReady());
        helper.optIsBase = true;
        helper.extraEnvironment = {{"QUAYMARK_TRASH_HELPER_TEST_KILL_AT_STEP", std::to_string(step)}};
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
        std::filesystem::create_directories(helper.base / "App/bin");
        std::ofstream(helper.base / "App/bin/app") << "root's";
        std::ofstream(helper.localApplications() / "app.desktop") << "[Desktop Entry]\nType=Application\nName=App\nExec=/opt/App/bin/app\n";
        const auto killed = helper.askAsServedUser({trashRecord(1, "/opt/App")}, pump);
        ASSERT_EQ(killed.size(), 1u) << helper.requesterEnd() << "\n" << helper.journal();
        EXPECT_FALSE(killed[0]) << killed[0]->message;
        ASSERT_TRUE(helper.waitForExit());
        EXPECT_FALSE(helper.isRunning());

        const std::filesystem::path staging = helper.base / ".quaymark-staging";
        ASSERT_TRUE(std::filesystem::exists(staging));
        EXPECT_EQ(statusOf(staging).st_uid, 0u);
        EXPECT_EQ(statusOf(staging).st_mode & 07777, 0700u);
        const std::string stagingPath = staging.string();
        EXPECT_EQ(exitStatusOf(forkAs(HelperProgramHarness::otherRequesterUid, [&] {
                      DIR* listing = ::opendir(stagingPath.c_str());
                      struct stat any{};
                      const bool reached = listing != nullptr || ::stat((stagingPath + "/.").c_str(), &any) == 0;
                      return reached ? 1 : 0;
                  })),
                  0);
        // The record lies in the state folder, root's alone.
        EXPECT_EQ(statusOf(helper.stateFolder().string()).st_mode & 07777, 0700u);

        helper.extraEnvironment.clear();
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
        const auto after = helper.askAsServedUser({healthRecord(2)}, pump);
        ASSERT_EQ(after.size(), 1u);
        ASSERT_TRUE(after[0]) << helper.journal();
        const std::string trashed = helper.home + "/.local/share/Trash/files/App/bin/app";
        const std::filesystem::path info = helper.optHost(helper.home + "/.local/share/Trash/info/App.trashinfo");
        const bool back = std::filesystem::exists(helper.base / "App/bin/app");
        const bool inTrash = std::filesystem::exists(helper.optHost(trashed));
        EXPECT_TRUE(back != inTrash) << "back " << back << ", in the Trash " << inTrash << "\n" << helper.journal();
        if (inTrash) {
            std::ifstream in(info);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_NE(text.find("Path=/opt/App\n"), std::string::npos) << text;
        } else {
            EXPECT_FALSE(std::filesystem::exists(info));
        }
        EXPECT_TRUE(std::filesystem::is_empty(staging)) << helper.journal();
        // No record of a move is left (what the readers keep there may stay).
        for (const auto& entry : std::filesystem::directory_iterator(helper.stateFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".move") || name.ends_with(".pending"))
                ADD_FAILURE() << "left in the state folder: " << name;
        }
        EXPECT_NE(helper.journal().find("was left by a helper that ended"), std::string::npos) << helper.journal();
    }
}

// An uninstall's eight system leftovers: one question names them all and, after the yes, all eight
// move, the bound of questions a minute counting that one question once.
TEST(HelperAsRootAdministrator, AnUninstallsLeftoversAreAskedAboutInOneQuestion)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    RootTestPolkit polkit(QStringLiteral("helper-root-test-polkit-set"));
    if (!polkit.up)
        GTEST_SKIP() << "dbus-daemon is not installed";
    polkit.polkit.authorizes = true;
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(startWithOptApplication(helper, polkit.address())) << helper.journal();
    std::filesystem::create_directories(helper.base / "App/share");
    AppTrashHelperRequest question{1, AppTrashHelperOperation::askAboutItems, {}};
    std::vector<AppTrashHelperRequest> requests;
    for (int item = 0; item < 8; ++item) {
        const std::string name = "item" + std::to_string(item);
        std::ofstream(helper.base / "App/share" / name) << "root's";
        question.paths.push_back("/opt/App/share/" + name);
        requests.push_back(trashRecord(static_cast<std::uint64_t>(item + 2), question.paths.back()));
    }
    requests.insert(requests.begin(), question);
    const auto replies = helper.askAsServedUser(requests, [] { QCoreApplication::processEvents(); });
    ASSERT_EQ(replies.size(), 9u) << helper.journal();
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply) << helper.journal();
        EXPECT_TRUE(reply->ok) << reply->message << "\n" << helper.journal();
    }
    EXPECT_EQ(replies[0]->operation, AppTrashHelperOperation::askAboutItems);
    ASSERT_EQ(polkit.polkit.checks.size(), 1) << helper.journal();
    const std::string named = polkit.polkit.checks[0].details.value(QStringLiteral("path")).toStdString();
    EXPECT_TRUE(named.starts_with("8 items: ")) << named;
    for (const std::string& path : question.paths) {
        EXPECT_NE(named.find(path), std::string::npos) << named;
        EXPECT_FALSE(std::filesystem::exists(helper.base / path.substr(std::string("/opt/").size())));
    }
    EXPECT_EQ(polkit.polkit.checks[0].details.value(QStringLiteral("owner")).toStdString(), "root (uid 0)");
    for (int item = 0; item < 8; ++item)
        EXPECT_TRUE(std::filesystem::exists(helper.optHost(helper.home + "/.local/share/Trash/files/item" + std::to_string(item)))) << item;
}
