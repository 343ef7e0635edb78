// The real helper run as root (see HelperProgramHarness) and attacked by plain users.
#include "HelperFakePolkit.hpp"
#include "HelperProgramHarness.hpp"
#include "Support/PrivateBus.hpp"

#include "Support/SanitizerRuntime.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <tuple>

using namespace quaymark;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::FakeHelperPolkit;
using quaymark::testing::HelperProgramHarness;

namespace {

constexpr const char* requestFdVariable = "QUAYMARK_HELPER_TEST_REQUEST_FD";

// This program started with the variable set is a requester: it sends a health check on the
// inherited connection, exits 0 on an answer and 1 when the connection closed unanswered.
const bool runsAsRequester = [] {
    const char* fd = std::getenv(requestFdVariable);
    if (fd == nullptr)
        return false;
    const auto reply = HelperProgramHarness::ask(std::atoi(fd), {2, AppTrashHelperOperation::healthCheck, {}});
    ::_exit(reply ? 0 : 1);
}();

constexpr const char* connectVariable = "QUAYMARK_HELPER_TEST_CONNECT_TO";

// Started with this variable, this program connects to the socket it names itself and sends a
// health check: 0 on an answer, 1 when the connection closed unanswered, 2 with no connection.
const bool runsAsConnectingRequester = [] {
    const char* path = std::getenv(connectVariable);
    if (path == nullptr)
        return false;
    const int fd = quaymark::testing::connectToHelperSocket(path);
    if (fd < 0)
        ::_exit(2);
    const auto reply = HelperProgramHarness::ask(fd, {3, AppTrashHelperOperation::healthCheck, {}});
    ::_exit(reply ? 0 : 1);
}();

constexpr const char* holdFdVariable = "QUAYMARK_HELPER_TEST_HOLD_FDS";
constexpr const char* replyFdVariable = "QUAYMARK_HELPER_TEST_REPLY_FD";

// Started with the first variable ("r,w"), this program writes a byte on w and ends once a byte
// or the end arrives on r; with the second, it ends 0 when a reply arrives on the inherited
// connection and 1 when it closed unanswered.
const bool runsAsHolder = [] {
    if (const char* fds = std::getenv(holdFdVariable)) {
        const int readFd = std::atoi(fds);
        const char* comma = std::strchr(fds, ',');
        const char ready = 'r';
        if (comma == nullptr || ::write(std::atoi(comma + 1), &ready, 1) != 1)
            ::_exit(2);
        char any = 0;
        [[maybe_unused]] const ssize_t read = ::read(readFd, &any, 1);
        ::_exit(0);
    }
    if (const char* fd = std::getenv(replyFdVariable)) {
        struct pollfd readable{std::atoi(fd), POLLIN, 0};
        char reply[4096];
        ::_exit(::poll(&readable, 1, HelperProgramHarness::patienceMs) == 1 && ::recv(readable.fd, reply, sizeof(reply), 0) > 0 ? 0 : 1);
    }
    return false;
}();

AppTrashHelperRequest healthRecord(std::uint64_t id)
{
    return {id, AppTrashHelperOperation::healthCheck, {}};
}

AppTrashHelperRequest trashRecord(std::uint64_t id, const std::string& path)
{
    return {id, AppTrashHelperOperation::trashItem, path};
}

struct stat statusOf(const std::string& path)
{
    struct stat status{};
    ::lstat(path.c_str(), &status);
    return status;
}

// Whether one byte arrives on the pipe within the patience.
bool readByte(int fd, char& byte)
{
    struct pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, HelperProgramHarness::patienceMs) == 1 && ::read(fd, &byte, 1) == 1;
}

// A child of this test running as the uid (its /proc entry the uid's, as a program the user
// started). Only system calls run in it.
template <typename Body>
pid_t forkAs(uid_t uid, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0
            || ::prctl(PR_SET_DUMPABLE, 1) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    return child;
}

// A POSIX access ACL as the kernel stores it (what setfacl writes): entries of tag, permission
// bits and id, in the kernel's order.
bool setAccessAcl(const std::string& path, const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>& entries)
{
    std::vector<std::uint8_t> bytes(4, 0);
    bytes[0] = 2; // version
    for (const auto& [tag, permissions, id] : entries) {
        const std::uint8_t entry[8] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                       static_cast<std::uint8_t>(permissions), 0,
                                       static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                       static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
        bytes.insert(bytes.end(), entry, entry + 8);
    }
    return ::setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}
constexpr std::uint16_t aclUserObj = 0x01, aclUser = 0x02, aclGroupObj = 0x04, aclMask = 0x10, aclOther = 0x20;
constexpr std::uint32_t aclNoId = 0xFFFFFFFF;

int exitStatusOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class HelperAsRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the helper runs as root only for root";
        ASSERT_TRUE(helper.isReady());
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    }
    void TearDown() override { helper.stop(); }

    HelperProgramHarness helper{true};
};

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
    const auto replies = helper.askAsServedUser({trashRecord(1, "/usr/local/bin/texmf"), trashRecord(2, "/usr/local/bin/quaymark-tool")});
    ASSERT_EQ(replies.size(), 2u) << helper.journal();
    ASSERT_TRUE(replies[0] && replies[1]) << helper.journal();
    EXPECT_EQ(replies[0]->errorCode, AppTrashHelperErrorCode::dangerousPath) << replies[0]->message;
    // /usr/local/bin is a tmpfs of the helper's own: the move could not be done, so no one is asked.
    EXPECT_EQ(replies[1]->errorCode, AppTrashHelperErrorCode::io) << replies[1]->message;
    EXPECT_TRUE(std::filesystem::exists(bin / "texmf/ls-R"));
    EXPECT_TRUE(std::filesystem::exists(bin / "quaymark-tool"));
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

// One uid holding 32 idle connections does not shut out another uid's real request.
TEST_F(HelperAsRoot, IdleConnectionsOfOneUserDoNotShutOutAnother)
{
    int release[2];
    int opened[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(opened, O_CLOEXEC), 0);
    const std::string socketPath = helper.socketPath;
    const pid_t idler = forkAs(HelperProgramHarness::requesterUid, [&] {
        ::close(release[1]);
        ::close(opened[0]);
        int fds[32];
        for (int& fd : fds)
            fd = quaymark::testing::connectToHelperSocket(socketPath);
        const char done = 'y';
        [[maybe_unused]] const ssize_t told = ::write(opened[1], &done, 1);
        char any = 0;
        [[maybe_unused]] const bool released = readByte(release[0], any);
        for (const int fd : fds)
            ::close(fd);
        return 0;
    });
    ::close(release[0]);
    ::close(opened[1]);
    // However the test ends, the idler is let go and reaped.
    const std::shared_ptr<void> reap(nullptr, [&](void*) {
        ::close(release[1]);
        ::close(opened[0]);
        exitStatusOf(idler);
    });
    char byte = 0;
    ASSERT_TRUE(readByte(opened[0], byte));
    // The first refusals of a second are written in full, the rest counted.
    ASSERT_TRUE(helper.waitForJournal("its user has 4 connections already", 3)) << helper.journal();

    const std::string item = helper.otherHome + "/.config/Other";
    helper.makeFile(item + "/settings", "{}");
    ASSERT_EQ(::chown((helper.otherHome + "/.config").c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    ASSERT_EQ(::chown(item.c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    ASSERT_EQ(::chown((item + "/settings").c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    const auto replies = helper.runAsServedUser({{0, trashRecord(7, item)}}, {}, HelperProgramHarness::otherRequesterUid);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_TRUE(helper.exists(helper.otherHome + "/.local/share/Trash/files/Other/settings"));
}

// A connection whose peer changed after admission is closed: the process that connected ended
// or ran another program while a child kept the connection, it ran with a preload, or another
// traced it.
TEST_F(HelperAsRoot, AConnectionWhosePeerChangedIsClosed)
{
    const std::string self = HelperProgramHarness::ownExecutable();
    // A preload of a library this program loads anyway (the C library, root's): only the
    // variable itself gives it away.
    std::string preload = "LD_PRELOAD=";
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            const std::size_t path = line.find('/');
            if (path != std::string::npos && line.find("/libc.so", path) != std::string::npos) {
                preload += line.substr(path);
                break;
            }
        }
    }
    ASSERT_NE(preload, "LD_PRELOAD=");
    // A sanitized program starts only with its sanitizer's runtime first in the list.
    if (const QByteArray runtime = sanitizerRuntimePreload(); !runtime.isEmpty())
        preload = "LD_PRELOAD=" + runtime.toStdString() + ":" + preload.substr(std::strlen("LD_PRELOAD="));
    struct Case {
        const char* what;
        const char* journal;
        // After one answered request of the connecting process, what it does: 'x' ends, 'e' runs
        // another program, 'p' runs this program again with a preload, 't' waits to be traced.
        char change;
    };
    const Case cases[] = {
        {"the connecting process ended, its child sends", "the peer ended before its check", 'x'},
        {"the connecting process runs another program", "the peer runs another program", 'e'},
        {"the connecting process runs with a preload", "LD_PRELOAD", 'p'},
        {"the connecting process is traced", "the peer is traced by another process", 't'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A helper of its own: the last connection closing ends it.
        HelperProgramHarness server(true);
        ASSERT_TRUE(server.isReady());
        ASSERT_TRUE(server.start(HelperProgramHarness::ownExecutable())) << server.journal();
        const std::string socketPath = server.socketPath;
        int toTest[2];
        int fromTest[2];
        ASSERT_EQ(::pipe2(toTest, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(fromTest, O_CLOEXEC), 0);
        const std::string fdText = std::string(requestFdVariable) + "=5";
        const pid_t connecting = forkAs(HelperProgramHarness::requesterUid, [&]() -> int {
            const int fd = quaymark::testing::connectToHelperSocket(socketPath);
            if (fd < 0 || !HelperProgramHarness::ask(fd, healthRecord(1)))
                return 10;
            char go = 0;
            if (c.change == 'x' || c.change == 'e') {
                const pid_t child = ::fork();
                if (child == 0) {
                    // The child keeps the connection and asks once its parent has changed.
                    if (!readByte(fromTest[0], go))
                        ::_exit(11);
                    const char answered = HelperProgramHarness::ask(fd, healthRecord(2)) ? 'a' : 'c';
                    [[maybe_unused]] const ssize_t told = ::write(toTest[1], &answered, 1);
                    ::_exit(0);
                }
                if (c.change == 'e') {
                    const char* arguments[] = {"/bin/sleep", "100", nullptr};
                    ::execv("/bin/sleep", const_cast<char* const*>(arguments));
                }
                return 0;
            }
            if (c.change == 't') {
                const char ready = 'r';
                if (::write(toTest[1], &ready, 1) != 1 || !readByte(fromTest[0], go))
                    return 12;
                const char answered = HelperProgramHarness::ask(fd, healthRecord(2)) ? 'a' : 'c';
                [[maybe_unused]] const ssize_t told = ::write(toTest[1], &answered, 1);
                return 0;
            }
            // This program again, with the connection on fd 5 and a preload in its environment.
            if (::dup2(fd, 5) != 5)
                return 13;
            const char* arguments[] = {self.c_str(), nullptr};
            const char* environment[] = {fdText.c_str(), preload.c_str(), nullptr};
            ::execve(self.c_str(), const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
            return 14;
        });
        ASSERT_GT(connecting, 0);
        char answered = 0;
        if (c.change == 'x') {
            ASSERT_EQ(exitStatusOf(connecting), 0);
            ASSERT_EQ(::write(fromTest[1], "g", 1), 1);
            ASSERT_TRUE(readByte(toTest[0], answered));
        } else if (c.change == 'e') {
            // Once it runs the other program, its child asks.
            ASSERT_TRUE(server.waitForJournal("request=1 uid=60001 operation=healthCheck result=none pid=" + std::to_string(connecting)));
            const std::filesystem::path exe = "/proc/" + std::to_string(connecting) + "/exe";
            const auto runsSleep = [&] {
                std::error_code error;
                return std::filesystem::read_symlink(exe, error).filename() == "sleep";
            };
            QElapsedTimer waited;
            waited.start();
            while (!runsSleep() && waited.elapsed() < HelperProgramHarness::patienceMs)
                ::poll(nullptr, 0, 10);
            ASSERT_EQ(::write(fromTest[1], "g", 1), 1);
            ASSERT_TRUE(readByte(toTest[0], answered));
            ::kill(connecting, SIGKILL);
            exitStatusOf(connecting);
        } else if (c.change == 't') {
            char ready = 0;
            ASSERT_TRUE(readByte(toTest[0], ready));
            ASSERT_EQ(::ptrace(PTRACE_SEIZE, connecting, nullptr, nullptr), 0);
            ASSERT_EQ(::write(fromTest[1], "g", 1), 1);
            ASSERT_TRUE(readByte(toTest[0], answered));
            ::ptrace(PTRACE_DETACH, connecting, nullptr, nullptr);
            EXPECT_EQ(exitStatusOf(connecting), 0);
        } else {
            answered = exitStatusOf(connecting) == 1 ? 'c' : 'a';
        }
        for (const int fd : {toTest[0], toTest[1], fromTest[0], fromTest[1]})
            ::close(fd);
        EXPECT_EQ(answered, 'c') << server.journal();
        EXPECT_TRUE(server.waitForJournal(std::string("closed a connection uid=60001 pid=") + std::to_string(connecting))) << server.journal();
        EXPECT_NE(server.journal().find(c.journal), std::string::npos) << server.journal();
    }
}

// A record is served only when the admitted process itself sent it while running the program
// and holding its connection as the program does (close-on-exec). Connect, fork, and the parent
// runs the program while the child sends; or connect, send, and then run the program with the
// connection kept across the exec. Each connecting process is first served once as itself, so
// its admission is over before its exec (one met in the middle of an exec is refused as well).
TEST_F(HelperAsRoot, ARecordNotSentByTheAdmittedProgramClosesTheConnection)
{
    const std::string self = HelperProgramHarness::ownExecutable();
    // A helper of its own for each case: the last connection closing ends it.
    std::string socketPath;
    const auto connectKeptAcrossExec = [&socketPath] {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        struct sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), std::min(socketPath.size(), sizeof(address.sun_path) - 1));
        if (fd < 0 || ::connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0)
            return -1;
        // Served once while it holds the connection as the program does, then kept across an exec.
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || !HelperProgramHarness::ask(fd, healthRecord(3)) || ::fcntl(fd, F_SETFD, 0) != 0)
            return -1;
        return fd;
    };

    // The parent runs the program; its child, still the code that connected, sends.
    {
        HelperProgramHarness server(true);
        ASSERT_TRUE(server.isReady());
        ASSERT_TRUE(server.start(self)) << server.journal();
        socketPath = server.socketPath;
        int hold[2];
        int ready[2];
        int toTest[2];
        ASSERT_EQ(::pipe(hold), 0);
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe2(toTest, O_CLOEXEC), 0);
        const std::string holdText = std::string(holdFdVariable) + "=" + std::to_string(hold[0]) + "," + std::to_string(ready[1]);
        const pid_t connecting = forkAs(HelperProgramHarness::requesterUid, [&]() -> int {
            const int fd = connectKeptAcrossExec();
            if (fd < 0)
                return 10;
            const pid_t child = ::fork();
            if (child == 0) {
                char go = 0;
                if (!readByte(ready[0], go))
                    ::_exit(11);
                const char answered = HelperProgramHarness::ask(fd, healthRecord(1)) ? 'a' : 'c';
                [[maybe_unused]] const ssize_t told = ::write(toTest[1], &answered, 1);
                ::_exit(0);
            }
            const char* arguments[] = {self.c_str(), nullptr};
            const char* environment[] = {holdText.c_str(), nullptr};
            ::execve(self.c_str(), const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
            return 12;
        });
        ASSERT_GT(connecting, 0);
        char answered = 0;
        EXPECT_TRUE(readByte(toTest[0], answered));
        ASSERT_EQ(::write(hold[1], "g", 1), 1);
        EXPECT_EQ(exitStatusOf(connecting), 0);
        for (const int fd : {hold[0], hold[1], ready[0], ready[1], toTest[0], toTest[1]})
            ::close(fd);
        EXPECT_EQ(answered, 'c') << server.journal();
        EXPECT_TRUE(server.waitForJournal("closed a connection uid=60001 pid=" + std::to_string(connecting)
                                          + ": the record was sent by another process than the one admitted"))
            << server.journal();
        EXPECT_EQ(server.journal().find("request=1 "), std::string::npos) << server.journal();
    }

    // The record is sent first; then the program runs, the connection kept across the exec.
    {
        HelperProgramHarness server(true);
        ASSERT_TRUE(server.isReady());
        ASSERT_TRUE(server.start(self)) << server.journal();
        socketPath = server.socketPath;
        const std::string replyText = std::string(replyFdVariable) + "=5";
        const pid_t connecting = forkAs(HelperProgramHarness::requesterUid, [&]() -> int {
            const int fd = connectKeptAcrossExec();
            const auto frame = encodeAppTrashHelperRequest(healthRecord(2));
            if (fd < 0 || !frame || ::dup2(fd, 5) != 5 || ::send(5, frame->data(), frame->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame->size()))
                return 10;
            const char* arguments[] = {self.c_str(), nullptr};
            const char* environment[] = {replyText.c_str(), nullptr};
            ::execve(self.c_str(), const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
            return 12;
        });
        ASSERT_GT(connecting, 0);
        EXPECT_EQ(exitStatusOf(connecting), 1) << "answered: " << server.journal();
        // Judged before the exec or after it, the record came over a connection held without
        // close-on-exec; judged in the middle of the exec, the process was changing.
        EXPECT_TRUE(server.waitForJournal("closed a connection uid=60001 pid=" + std::to_string(connecting) + ": ")) << server.journal();
        EXPECT_TRUE(server.journal().find("request=3 uid=60001 operation=healthCheck") != std::string::npos) << server.journal();
        EXPECT_EQ(server.journal().find("request=2 "), std::string::npos) << server.journal();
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

// Eight users each keep four connections busy with health checks, reconnecting whenever one is
// closed; a ninth user is served all the same.
TEST_F(HelperAsRoot, EightUsersKeepingConnectionsAliveDoNotShutOutANinth)
{
    constexpr int users = 8;
    int release[2];
    int holding[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(holding, O_CLOEXEC), 0);
    const std::string socketPath = helper.socketPath;
    std::vector<pid_t> pingers;
    for (int user = 0; user < users; ++user) {
        pingers.push_back(forkAs(static_cast<uid_t>(60011 + user), [&] {
            ::close(release[1]);
            int fds[4] = {-1, -1, -1, -1};
            bool told = false;
            std::uint64_t id = 1;
            for (;;) {
                int open = 0;
                for (int& fd : fds) {
                    if (fd < 0)
                        fd = quaymark::testing::connectToHelperSocket(socketPath);
                    if (fd >= 0 && HelperProgramHarness::ask(fd, healthRecord(id++))) {
                        ++open;
                    } else if (fd >= 0) {
                        ::close(fd);
                        fd = -1;
                    }
                }
                if (open == 4 && !told) {
                    told = ::write(holding[1], "h", 1) == 1;
                }
                struct pollfd released{release[0], POLLIN, 0};
                if (::poll(&released, 1, 20) != 0)
                    return 0;
            }
        }));
    }
    ::close(release[0]);
    ::close(holding[1]);
    const std::shared_ptr<void> reap(nullptr, [&](void*) {
        ::close(release[1]);
        ::close(holding[0]);
        for (const pid_t pinger : pingers)
            exitStatusOf(pinger);
    });
    for (int user = 0; user < users; ++user) {
        char byte = 0;
        ASSERT_TRUE(readByte(holding[0], byte)) << helper.journal();
    }
    const std::string item = helper.otherHome + "/.config/Ninth";
    helper.makeFile(item + "/settings", "{}");
    for (const std::string& path : {helper.otherHome + "/.config", item, item + "/settings"})
        ASSERT_EQ(::chown(path.c_str(), HelperProgramHarness::otherRequesterUid, HelperProgramHarness::otherRequesterUid), 0);
    const auto replies = helper.runAsServedUser({{0, trashRecord(9, item)}}, {}, HelperProgramHarness::otherRequesterUid);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_TRUE(helper.exists(helper.otherHome + "/.local/share/Trash/files/Ninth/settings"));
    EXPECT_NE(helper.journal().find("needs a place"), std::string::npos) << helper.journal();
}

// Ten users whose processes are refused (they run as another uid than the one that connected)
// connect again and again: every refusal is accounted for in the journal, in a few lines a
// second per user.
TEST_F(HelperAsRoot, ARefusalFloodIsFoldedInTheJournal)
{
    constexpr int users = 10;
    constexpr int attempts = 300;
    const std::string socketPath = helper.socketPath;
    std::vector<pid_t> flooders;
    for (int user = 0; user < users; ++user) {
        const auto uid = static_cast<uid_t>(60021 + user);
        const pid_t child = ::fork();
        if (child == 0) {
            // Its saved uid is another's: never admitted.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid + 100) != 0
                || ::prctl(PR_SET_DUMPABLE, 1) != 0)
                ::_exit(90);
            for (int attempt = 0; attempt < attempts; ++attempt) {
                const int fd = quaymark::testing::connectToHelperSocket(socketPath);
                if (fd < 0)
                    ::_exit(91);
                char byte = 0;
                struct pollfd closed{fd, POLLIN, 0};
                if (::poll(&closed, 1, HelperProgramHarness::patienceMs) != 1 || ::recv(fd, &byte, 1, 0) != 0)
                    ::_exit(92);
                ::close(fd);
            }
            ::_exit(0);
        }
        flooders.push_back(child);
    }
    QElapsedTimer flood;
    flood.start();
    for (const pid_t flooder : flooders)
        EXPECT_EQ(exitStatusOf(flooder), 0);
    const double seconds = std::max<double>(1.0, static_cast<double>(flood.elapsed()) / 1000.0);
    // Each refusal is a line of its own or counted in a line of its uid.
    const auto accounted = [&](std::size_t& lines) {
        const std::string journal = helper.journal();
        std::size_t refusals = 0;
        lines = 0;
        std::istringstream text(journal);
        for (std::string line; std::getline(text, line);) {
            if (line.find("uid=600") == std::string::npos)
                continue;
            ++lines;
            if (const std::size_t folded = line.find("refused "); folded == 0 && line.find(" more times uid=") != std::string::npos)
                refusals += std::stoul(line.substr(std::strlen("refused ")));
            else if (line.starts_with("refused a connection"))
                ++refusals;
        }
        return refusals;
    };
    std::size_t lines = 0;
    QElapsedTimer waited;
    waited.start();
    while (accounted(lines) < static_cast<std::size_t>(users * attempts) && waited.elapsed() < HelperProgramHarness::patienceMs)
        ::poll(nullptr, 0, 50);
    EXPECT_EQ(accounted(lines), static_cast<std::size_t>(users * attempts)) << helper.journal();
    EXPECT_LT(lines, static_cast<std::size_t>(users * attempts / 5));
    std::printf("refusal flood: %d refusals of %d users in %.1f s, %zu journal lines (%.1f lines a second)\n", users * attempts, users,
                seconds, lines, static_cast<double>(lines) / seconds);
}

// An admitted process that maps code from a file anyone but root could have written is no
// longer served: its map list changed, so its mapped files are looked at again.
TEST_F(HelperAsRoot, CodeMappedFromAFileNotRootsAloneClosesTheConnection)
{
    const std::string code = (helper.base / "requesters-code").string();
    std::ofstream(code) << std::string(4096, '\xc3');
    ASSERT_EQ(::chown(code.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
    const std::string socketPath = helper.socketPath;
    const pid_t requester = forkAs(HelperProgramHarness::requesterUid, [&]() -> int {
        const int fd = quaymark::testing::connectToHelperSocket(socketPath);
        if (fd < 0 || !HelperProgramHarness::ask(fd, healthRecord(1)) || !HelperProgramHarness::ask(fd, healthRecord(2)))
            return 10;
        const int file = ::open(code.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, file, 0) == MAP_FAILED)
            return 11;
        return HelperProgramHarness::ask(fd, healthRecord(3)) ? 12 : 0;
    });
    EXPECT_EQ(exitStatusOf(requester), 0) << helper.journal();
    EXPECT_TRUE(helper.waitForJournal("closed a connection uid=60001 pid=" + std::to_string(requester)
                                      + ": the peer runs code from a file that is not root's alone"))
        << helper.journal();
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

namespace {

// A polkit of this test on a private bus, for a root helper to ask.
struct RootTestPolkit {
    FakeHelperPolkit polkit;
    PrivateBus bus{true};
    QDBusConnection connection{QString()};
    bool up = false;
    explicit RootTestPolkit(const QString& name)
    {
        if (!bus.isUp())
            return;
        connection = bus.connect(name);
        up = connection.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit)
            && connection.registerService(QStringLiteral("org.freedesktop.PolicyKit1"));
    }
    std::string address() const { return bus.address().toStdString(); }
};

// Users of the helper's user database beyond the harness's two, each with a home of its own.
void addUsers(const HelperProgramHarness& helper, uid_t first, int count)
{
    std::ofstream passwd(helper.base / "passwd", std::ios::app);
    std::ofstream group(helper.base / "group", std::ios::app);
    for (int index = 0; index < count; ++index) {
        const uid_t uid = first + static_cast<uid_t>(index);
        const std::filesystem::path home = helper.base / "home" / ("user" + std::to_string(uid));
        std::filesystem::create_directories(home);
        ::chmod(home.c_str(), 0755);
        [[maybe_unused]] const int changed = ::chown(home.c_str(), uid, uid);
        passwd << "quaymark-user" << uid << ":x:" << uid << ":" << uid << "::" << home.string() << ":/usr/sbin/nologin\n";
        group << "quaymark-user" << uid << ":x:" << uid << ":\n";
    }
}

std::string homeOf(const HelperProgramHarness& helper, uid_t uid)
{
    return (helper.base / "home" / ("user" + std::to_string(uid))).string();
}

} // namespace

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

// A requester in user and pid namespaces of its own (unshare -Urpf, as a plain user can make
// them) names any pid there as its own: the helper serves it no record. The same program outside
// them is served.
TEST_F(HelperAsRoot, APeerInNamespacesOfItsOwnIsNotServed)
{
    const std::string self = HelperProgramHarness::ownExecutable();
    const std::string socketPath = helper.socketPath;
    const auto run = [&](bool ownNamespaces) {
        return exitStatusOf(forkAs(HelperProgramHarness::requesterUid, [&] {
            ::setenv(connectVariable, socketPath.c_str(), 1);
            if (ownNamespaces)
                ::execlp("unshare", "unshare", "-Urpf", self.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
            return 91;
        }));
    };
    // Refused first: the helper ends after the last connection it served.
    EXPECT_EQ(run(true), 1) << helper.journal();
    EXPECT_EQ(run(false), 0) << helper.journal();
    EXPECT_NE(helper.journal().find("another user or pid namespace"), std::string::npos) << helper.journal();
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
    helper.optIsBase = true;
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), polkit.address())) << helper.journal();
    std::filesystem::create_directories(helper.base / "App/bin");
    std::ofstream(helper.base / "App/bin/app") << "root's";
    std::ofstream(helper.localApplications() / "app.desktop") << "[Desktop Entry]\nType=Application\nName=App\nExec=/opt/App/bin/app\n";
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
