// The real helper run as root (see HelperProgramHarness) and attacked by plain users: what a
// request may move, judged as for the requester.
#include "HelperProgramRootFixture.hpp"

#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

using namespace helper_root_test;

namespace {

// Without an administrator the helper moves only what the requester could have moved, and
// nothing becomes the requester's that was not.
TEST_F(HelperAsRoot, NothingBecomesTheRequestersThatWasNot)
{
    const std::string x = helper.home + "/.config/x";
    const std::string trashFiles = helper.home + "/.local/share/Trash/files/";
    helper.makeFile(x + "/theirs", "secret");
    ASSERT_EQ(::chown((x + "/theirs").c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    ::chmod((x + "/theirs").c_str(), 0600);
    helper.makeFile(x + "/roots", "secret");
    ASSERT_EQ(::chown((x + "/roots").c_str(), 0, 0), 0);
    ::chmod((x + "/roots").c_str(), 0600);
    helper.makeFile(x + "/rootdir/secret", "secret");
    ASSERT_EQ(::chown((x + "/rootdir").c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((x + "/rootdir/secret").c_str(), 0, 0), 0);
    helper.makeFile(x + "/app/own", "mine");
    ASSERT_EQ(::mknod((x + "/app/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);

    const auto replies = helper.askAsServedUser(
        {trashRecord(1, x + "/theirs"), trashRecord(2, x + "/roots"), trashRecord(3, x + "/rootdir"), trashRecord(4, x + "/rootdir/secret"), trashRecord(5, x + "/app")});
    ASSERT_EQ(replies.size(), 5u) << helper.journal();
    for (const auto& reply : replies)
        ASSERT_TRUE(reply) << helper.journal();
    // Theirs to remove from their own folder: moved, keeping their owners.
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_EQ(statusOf(trashFiles + "theirs").st_uid, HelperProgramHarness::otherRequesterUid);
    EXPECT_TRUE(replies[1]->ok) << replies[1]->message;
    EXPECT_EQ(statusOf(trashFiles + "roots").st_uid, 0u);
    // Root's folder, and what it holds, are not theirs to move.
    for (const std::size_t index : {2u, 3u}) {
        EXPECT_FALSE(replies[index]->ok);
        EXPECT_EQ(replies[index]->errorCode, AppTrashHelperErrorCode::notOwnedByRequester) << replies[index]->message;
    }
    EXPECT_EQ(statusOf(x + "/rootdir/secret").st_uid, 0u);
    // Their folder holding root's device node: moved; the node stays root's, their file theirs.
    EXPECT_TRUE(replies[4]->ok) << replies[4]->message;
    const struct stat node = statusOf(trashFiles + "app/null");
    EXPECT_TRUE(S_ISCHR(node.st_mode));
    EXPECT_EQ(node.st_uid, 0u);
    EXPECT_EQ(statusOf(trashFiles + "app/own").st_uid, HelperProgramHarness::requesterUid);
    EXPECT_TRUE(helper.waitForJournal("result=notOwnedByRequester", 2)) << helper.journal();
}

// Under /usr/local no folder moves, whatever its name: the hierarchy's folders are made by the
// system's layout, packages (/usr/local/share/sgml, xml) and the administrator alike. Refused
// before polkit is asked; a file an application installed there on another file system than the
// Trash is refused as such, before polkit is asked too.
TEST_F(HelperAsRoot, UnderUsrLocalNoFolderReachesPolkit)
{
    // In the helper's own namespace /usr/local/bin is a tmpfs of its own.
    const std::filesystem::path bin = "/proc/" + std::to_string(helper.processId()) + "/root/usr/local/bin";
    std::filesystem::create_directory(bin / "texmf");
    std::ofstream(bin / "texmf/ls-R") << "%";
    std::ofstream(bin / "quaymark-tool") << "#!/bin/sh";
    // The tool is an application's: an entry of the system's runs it.
    std::ofstream(helper.localApplications() / "quaymark-tool.desktop") << "[Desktop Entry]\nType=Application\nExec=/usr/local/bin/quaymark-tool\n";
    // The folder held open: what it holds is looked at after the answers, whether or not the
    // helper (and with it the namespace that shows the folder) is still there.
    const int held = ::open(bin.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0) << std::strerror(errno);
    const auto closeHeld = qScopeGuard([held] { ::close(held); });
    const auto stays = [held](const char* name) {
        struct stat status {};
        return ::fstatat(held, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    };
    ASSERT_TRUE(stays("texmf/ls-R") && stays("quaymark-tool")) << "the files were made in the helper's /usr/local/bin";
    const auto replies = helper.askAsServedUser({trashRecord(1, "/usr/local/bin/texmf"), trashRecord(2, "/usr/local/bin/quaymark-tool")});
    ASSERT_EQ(replies.size(), 2u) << helper.journal();
    ASSERT_TRUE(replies[0] && replies[1]) << helper.journal();
    EXPECT_EQ(replies[0]->errorCode, AppTrashHelperErrorCode::dangerousPath) << replies[0]->message;
    // /usr/local/bin is a tmpfs of the helper's own: the move could not be done, so no one is asked.
    EXPECT_EQ(replies[1]->errorCode, AppTrashHelperErrorCode::io) << replies[1]->message;
    EXPECT_TRUE(stays("texmf/ls-R"));
    EXPECT_TRUE(stays("quaymark-tool"));
}

// Under /opt only an application's own folder reaches polkit: a folder the administrator made
// there is refused first, whatever polkit would say; the application's is served after its yes.
TEST(HelperAsRootOpt, OnlyAnApplicationsOwnFolderReachesPolkit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    FakeHelperPolkit polkit; // gone after the connection that serves it
    polkit.authorizes = true;
    PrivateBus bus(true);
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection polkitBus = bus.connect(QStringLiteral("helper-root-test-polkit"));
    ASSERT_TRUE(polkitBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit));
    ASSERT_TRUE(polkitBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    helper.optIsBase = true;
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
    // Root's, as an administrator or an installer makes them.
    for (const char* file : {"admin-made/notes.txt", "App/bin/app", "App/share/app.png", "google/chrome/chrome", "google/earth/earth"}) {
        std::filesystem::create_directories((helper.base / file).parent_path());
        std::ofstream(helper.base / file) << "root's";
    }
    std::ofstream(helper.localApplications() / "app.desktop") << "[Desktop Entry]\nType=Application\nName=App\nExec=/opt/App/bin/app %U\n";
    // A vendor's folder holds the application's and another without an entry: neither the
    // vendor's nor the other is the application's.
    std::ofstream(helper.localApplications() / "chrome.desktop") << "[Desktop Entry]\nType=Application\nName=Chrome\nExec=/opt/google/chrome/chrome\n";
    const std::string trashFiles = helper.home + "/.local/share/Trash/files/";

    const auto replies = helper.askAsServedUser({trashRecord(1, "/opt/admin-made"), trashRecord(2, "/opt/admin-made/notes.txt"),
                                                 trashRecord(4, "/opt/google"), trashRecord(5, "/opt/google/earth"), trashRecord(3, "/opt/App")},
                                                [] { QCoreApplication::processEvents(); });
    ASSERT_EQ(replies.size(), 5u) << helper.journal();
    for (const auto& reply : replies)
        ASSERT_TRUE(reply) << helper.journal();
    for (const std::size_t index : {0u, 1u, 2u, 3u})
        EXPECT_EQ(replies[index]->errorCode, AppTrashHelperErrorCode::dangerousPath) << replies[index]->message;
    EXPECT_TRUE(std::filesystem::exists(helper.base / "google/earth/earth"));
    EXPECT_TRUE(std::filesystem::exists(helper.base / "admin-made/notes.txt"));
    // polkit was asked once, for the application's folder, and said yes.
    EXPECT_EQ(polkit.checks.size(), 1);
    EXPECT_TRUE(replies[4]->ok) << replies[4]->message << "\n" << helper.journal();
    EXPECT_EQ(replies[4]->trashedPath, trashFiles + "App");
    EXPECT_FALSE(std::filesystem::exists(helper.base / "App"));
    EXPECT_TRUE(std::filesystem::exists(helper.optHost(trashFiles + "App/bin/app")));
}

TEST_F(HelperAsRoot, RefusesAFolderEveryInstallUnderUsrLocalShares)
{
    const auto replies = helper.askAsServedUser({trashRecord(1, "/usr/local/bin"), trashRecord(2, "/usr/local/share/applications")});
    ASSERT_EQ(replies.size(), 2u) << helper.journal();
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply) << helper.journal();
        EXPECT_EQ(reply->errorCode, AppTrashHelperErrorCode::dangerousPath);
    }
}

// Without an administrator the kernel judges each request as the requester's own: what lies
// behind a folder they cannot search, and a folder an ACL lets them read but not write, stays;
// a folder an ACL lets them write is theirs to move, as their own mv would.
TEST_F(HelperAsRoot, WithoutAnAdministratorTheKernelJudgesAsForTheRequester)
{
    constexpr uid_t requester = HelperProgramHarness::requesterUid;
    constexpr uid_t other = HelperProgramHarness::otherRequesterUid;
    const std::string config = helper.home + "/.config";
    const auto make = [&](const std::string& path, uid_t uid, gid_t gid, mode_t mode, bool folder) {
        if (folder) {
            std::filesystem::create_directories(path);
        } else {
            std::ofstream(path) << "secret";
        }
        ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    };
    make(config, requester, requester, 0755, true);
    // Behind another user's 0700 folder, in a folder anyone may write.
    make(config + "/team", requester, requester, 0755, true);
    make(config + "/team/private", other, other, 0700, true);
    make(config + "/team/private/drop", other, other, 0777, true);
    make(config + "/team/private/drop/secret.txt", other, other, 0644, false);
    // Another user's folder of the requester's group, whose ACL gives the requester r-x alone.
    make(config + "/shared", other, requester, 02775, true);
    make(config + "/shared/theirs.txt", other, other, 0644, false);
    ASSERT_TRUE(setAccessAcl(config + "/shared", {{aclUserObj, 7, aclNoId}, {aclUser, 5, requester}, {aclGroupObj, 7, aclNoId},
                                                  {aclMask, 7, aclNoId}, {aclOther, 5, aclNoId}}))
        << std::strerror(errno);
    // Another user's folder whose ACL lets the requester write.
    make(config + "/granted", other, other, 0755, true);
    make(config + "/granted/theirs.txt", other, other, 0644, false);
    ASSERT_TRUE(setAccessAcl(config + "/granted", {{aclUserObj, 7, aclNoId}, {aclUser, 7, requester}, {aclGroupObj, 5, aclNoId},
                                                   {aclMask, 7, aclNoId}, {aclOther, 5, aclNoId}}));
    // A folder item of the requester's they may not write: moving it would rewrite its "..".
    make(config + "/readonly", requester, requester, 0755, true);
    make(config + "/readonly/doc", requester, requester, 0644, false);
    ASSERT_EQ(::chmod((config + "/readonly").c_str(), 0555), 0);

    struct Case {
        const char* what;
        std::string item;
        bool moved;
    };
    const Case cases[] = {
        {"a file behind a folder the requester cannot search", config + "/team/private/drop/secret.txt", false},
        {"a file in a folder an ACL lets the requester only read", config + "/shared/theirs.txt", false},
        {"a file in a folder an ACL lets the requester write", config + "/granted/theirs.txt", true},
        {"a folder of the requester's they may not write", config + "/readonly", false},
    };
    std::vector<AppTrashHelperRequest> requests;
    for (const Case& c : cases)
        requests.push_back(trashRecord(requests.size() + 1, c.item));
    const auto replies = helper.askAsServedUser(requests);
    ASSERT_EQ(replies.size(), std::size(cases)) << helper.journal();
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].what);
        ASSERT_TRUE(replies[index]) << helper.journal();
        EXPECT_EQ(replies[index]->ok, cases[index].moved) << replies[index]->message;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(cases[index].item)), !cases[index].moved);
        if (!cases[index].moved) {
            EXPECT_EQ(replies[index]->errorCode, AppTrashHelperErrorCode::notOwnedByRequester);
        }
    }
    // What moved keeps its owner; the Trash the helper made is the requester's.
    EXPECT_EQ(statusOf(helper.home + "/.local/share/Trash/files/theirs.txt").st_uid, other);
    for (const char* folder : {"/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files", "/.local/share/Trash/info"})
        EXPECT_EQ(statusOf(helper.home + folder).st_uid, requester) << folder;
}

// While the helper makes the Trash's folders, the requester swaps the new folder's name with a
// folder of root's in the same parent again and again; root's folder never becomes theirs.
TEST_F(HelperAsRoot, AFolderSwappedInWhileTheTrashIsMadeStaysRoots)
{
    constexpr uid_t requester = HelperProgramHarness::requesterUid;
    constexpr int tries = 200;
    const std::string local = helper.home + "/.local";
    const std::string roots = helper.home + "/roots";
    helper.makeFile(roots + "/keep", "root's");
    ASSERT_EQ(::chown(roots.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((roots + "/keep").c_str(), 0, 0), 0);
    const ino_t rootsInode = statusOf(roots).st_ino;
    helper.makeFolder(helper.home + "/.config");

    struct Shared {
        std::atomic<int> pause{0};
        std::atomic<int> paused{0};
        std::atomic<int> stop{0};
        std::atomic<long> exchanges{0};
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared;
    const pid_t swapper = forkAs(requester, [&] {
        while (!shared->stop.load()) {
            if (shared->pause.load()) {
                shared->paused = 1;
                while (shared->pause.load() && !shared->stop.load())
                    ;
                shared->paused = 0;
                continue;
            }
            // Looked for without the folder's lock, so the exchange follows the making at once.
            if (::faccessat(AT_FDCWD, local.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0
                && ::renameat2(AT_FDCWD, local.c_str(), AT_FDCWD, roots.c_str(), RENAME_EXCHANGE) == 0)
                ++shared->exchanges;
        }
        return 0;
    });
    int go[2];
    int told[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    const std::string socketPath = helper.socketPath;
    const std::string home = helper.home;
    const pid_t asking = forkAs(requester, [&] {
        const int fd = quaymark::testing::connectToHelperSocket(socketPath);
        for (int index = 0; index < tries; ++index) {
            char byte = 0;
            if (fd < 0 || !readByte(go[0], byte))
                return 1;
            const auto reply = HelperProgramHarness::ask(fd, trashRecord(static_cast<std::uint64_t>(index) + 1, home + "/.config/item-" + std::to_string(index)));
            const char answer = !reply ? 'c' : reply->ok ? 'o' : 'f';
            if (::write(told[1], &answer, 1) != 1)
                return 1;
        }
        return 0;
    });
    int wins = 0;
    int moved = 0;
    int refused = 0;
    int tried = 0;
    // Root's folder, wherever the swaps left it, is root's again under its own name; whatever
    // else stands at either name goes.
    const auto settle = [&] {
        for (const std::string& name : {local, roots}) {
            const struct stat status = statusOf(name);
            if (status.st_ino == rootsInode && status.st_uid != 0) {
                ++wins;
                ASSERT_EQ(::chown(name.c_str(), 0, 0), 0);
            }
        }
        if (statusOf(roots).st_ino != rootsInode) {
            std::filesystem::remove_all(roots);
            if (statusOf(local).st_ino == rootsInode) {
                ASSERT_EQ(::rename(local.c_str(), roots.c_str()), 0);
            }
        }
        std::filesystem::remove_all(local);
    };
    for (; tried < tries; ++tried) {
        shared->pause = 1;
        while (!shared->paused.load())
            ;
        settle();
        helper.makeFile(home + "/.config/item-" + std::to_string(tried), "mine");
        shared->pause = 0;
        char answer = 0;
        if (::write(go[1], "g", 1) != 1 || !readByte(told[0], answer))
            break;
        ASSERT_NE(answer, 'c') << helper.journal();
        (answer == 'o' ? moved : refused) += 1;
    }
    shared->stop = 1;
    EXPECT_EQ(exitStatusOf(swapper), 0);
    EXPECT_EQ(exitStatusOf(asking), 0);
    settle();
    for (const int fd : {go[0], go[1], told[0], told[1]})
        ::close(fd);
    std::printf("folder-making race: %d tries, %d wins, %ld exchanges, %d moved, %d refused\n", tried, wins, shared->exchanges.load(), moved, refused);
    EXPECT_EQ(tried, tries);
    EXPECT_EQ(wins, 0);
    EXPECT_GT(shared->exchanges.load(), 0);
    EXPECT_EQ(statusOf(roots + "/keep").st_uid, 0u);
    ::munmap(memory, sizeof(Shared));
}

// A home whose listed path passes a link of root's (/home -> /var/home) is served, through its
// real path; one whose path passes a link a user made is not.
TEST(HelperAsRootHomes, AHomeBehindALinkOfRootsIsServedAndOneBehindAUsersLinkIsNot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    // The homes move to var-home; "home" becomes a link of root's to it.
    const std::filesystem::path listed = helper.base / "home";
    const std::filesystem::path real = helper.base / "var-home";
    std::filesystem::rename(listed, real);
    std::filesystem::create_directory_symlink("var-home", listed);
    // The other requester's listed home passes a link that requester made.
    const std::filesystem::path usersLink = helper.base / "users-link";
    std::filesystem::create_directory_symlink("var-home", usersLink);
    ASSERT_EQ(::lchown(usersLink.c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    {
        std::ifstream in(helper.base / "passwd");
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::size_t at = text.find(helper.otherHome);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, helper.otherHome.size(), (usersLink / "other").string());
        std::ofstream(helper.base / "passwd") << text;
    }
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    // A connection held open keeps the helper for both requesters.
    int release[2];
    int held[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    const std::string socketPath = helper.socketPath;
    const pid_t anchor = forkAs(HelperProgramHarness::requesterUid, [&] {
        const int fd = quaymark::testing::connectToHelperSocket(socketPath);
        const char told = fd >= 0 && HelperProgramHarness::ask(fd, healthRecord(100)) ? 'h' : 'n';
        char any = 0;
        return ::write(held[1], &told, 1) == 1 && readByte(release[0], any) ? 0 : 1;
    });
    const std::shared_ptr<void> reap(nullptr, [&](void*) {
        [[maybe_unused]] const ssize_t written = ::write(release[1], "r", 1);
        exitStatusOf(anchor);
        for (const int fd : {release[0], release[1], held[0], held[1]})
            ::close(fd);
    });
    char anchored = 0;
    ASSERT_TRUE(readByte(held[0], anchored));
    ASSERT_EQ(anchored, 'h') << helper.journal();

    const std::string item = helper.home + "/.config/Linked";
    helper.makeFile(item + "/settings", "{}");
    for (const std::string& path : {helper.home + "/.config", item, item + "/settings"})
        ASSERT_EQ(::chown(path.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
    const auto replies = helper.askAsServedUser({trashRecord(1, item)});
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_EQ(replies[0]->trashedPath, (real / "requester/.local/share/Trash/files/Linked").string());
    EXPECT_TRUE(std::filesystem::exists(real / "requester/.local/share/Trash/files/Linked/settings"));

    const std::string theirs = (usersLink / "other/.config/Theirs").string();
    helper.makeFile((real / "other/.config/Theirs").string(), "{}");
    for (const std::filesystem::path& path : {real / "other/.config", real / "other/.config/Theirs"})
        ASSERT_EQ(::chown(path.c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    const auto refused = helper.runAsServedUser({{0, trashRecord(2, theirs)}}, {}, HelperProgramHarness::otherRequesterUid);
    ASSERT_EQ(refused.size(), 1u);
    ASSERT_TRUE(refused[0]) << helper.journal();
    EXPECT_FALSE(refused[0]->ok);
    EXPECT_EQ(refused[0]->errorCode, AppTrashHelperErrorCode::permissionDenied) << refused[0]->message;
    EXPECT_TRUE(std::filesystem::exists(real / "other/.config/Theirs"));
}

// The user database lists the requester in a group that may write a folder of its home; a
// process of the requester's that dropped that group (setpriv --clear-groups) moves nothing
// through it, one that holds it does: the helper acts with the groups the kernel holds for the
// requesting process.
TEST(HelperAsRootGroups, ARequestActsWithTheGroupsTheRequestingProcessHolds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    constexpr gid_t sharedGroup = 60050;
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    std::ofstream(helper.base / "group", std::ios::app) << "quaymark-shared:x:" << sharedGroup << ":quaymark-requester\n";
    const std::filesystem::path shared = helper.home + "/.config/shared";
    std::filesystem::create_directories(shared);
    for (const std::filesystem::path& folder : {shared.parent_path(), shared}) {
        ASSERT_EQ(::chown(folder.c_str(), folder == shared ? 0 : HelperProgramHarness::requesterUid, folder == shared ? sharedGroup : HelperProgramHarness::requesterUid), 0);
        ASSERT_EQ(::chmod(folder.c_str(), folder == shared ? 0775 : 0755), 0);
    }
    for (const char* name : {"Dropped", "Held"}) {
        std::ofstream(shared / name) << "mine";
        ASSERT_EQ(::chown((shared / name).c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
    }
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    const std::string socketPath = helper.socketPath;
    // 0 moved, 1 refused, 2 no answer.
    const auto ask = [&](const char* name, bool holdsGroup) {
        const std::string path = (shared / name).string();
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t held[1] = {sharedGroup};
            const uid_t uid = HelperProgramHarness::requesterUid;
            if (::setgroups(holdsGroup ? 1 : 0, holdsGroup ? held : nullptr) != 0 || ::setresgid(uid, uid, uid) != 0
                || ::setresuid(uid, uid, uid) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0)
                ::_exit(90);
            const int fd = quaymark::testing::connectToHelperSocket(socketPath);
            const auto reply = fd >= 0 ? HelperProgramHarness::ask(fd, trashRecord(1, path)) : std::nullopt;
            ::_exit(!reply ? 2 : reply->ok ? 0 : 1);
        }
        return exitStatusOf(child);
    };
    EXPECT_EQ(ask("Dropped", false), 1) << helper.journal();
    EXPECT_TRUE(std::filesystem::exists(shared / "Dropped"));
    // It ended with its last connection; the next one starts it again, as systemd does.
    ASSERT_TRUE(helper.waitForExit());
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    EXPECT_EQ(ask("Held", true), 0) << helper.journal();
    EXPECT_FALSE(std::filesystem::exists(shared / "Held"));
    EXPECT_TRUE(std::filesystem::exists(helper.home + "/.local/share/Trash/files/Held"));
}

// What the readers found is kept in the state folder across starts: a second start asks the
// package manager nothing while its database is unchanged, and still refuses a package's file.
TEST_F(HelperAsRoot, ASecondStartKeepsWhatTheReadersFound)
{
    const std::string item = helper.home + "/.config/First";
    helper.makeFile(item, "mine");
    const auto first = helper.askAsServedUser({trashRecord(1, item), trashRecord(2, "/usr/bin/sh")});
    ASSERT_EQ(first.size(), 2u) << helper.journal();
    ASSERT_TRUE(first[0] && first[1]) << helper.journal();
    EXPECT_TRUE(first[0]->ok) << first[0]->message;
    EXPECT_FALSE(first[1]->ok);
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_NE(helper.journal().find("paths in the package manager's file lists: "), std::string::npos) << helper.journal();
    EXPECT_NE(helper.journal().find(", read anew"), std::string::npos) << helper.journal();
    EXPECT_EQ(helper.journal().find("kept from an earlier start"), std::string::npos) << helper.journal();
    EXPECT_TRUE(std::filesystem::exists(helper.stateFolder() / "package-files.kept"));

    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    const std::string second = helper.home + "/.config/Second";
    helper.makeFile(second, "mine");
    const auto replies = helper.askAsServedUser({trashRecord(3, second), trashRecord(4, "/usr/bin/sh")});
    ASSERT_EQ(replies.size(), 2u) << helper.journal();
    ASSERT_TRUE(replies[0] && replies[1]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_EQ(replies[1]->errorCode, first[1]->errorCode) << replies[1]->message;
    EXPECT_NE(helper.journal().find("paths in the package manager's file lists: " ), std::string::npos);
    EXPECT_NE(helper.journal().find("kept from an earlier start"), std::string::npos) << helper.journal();
}

} // namespace
