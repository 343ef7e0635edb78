// The real helper run as root (see HelperProgramHarness) and attacked by plain users.
#include "HelperProgramHarness.hpp"

#include "Support/SanitizerRuntime.hpp"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <cstring>

using namespace quaymark;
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
    ASSERT_TRUE(helper.waitForJournal("its user has 4 connections already", 28)) << helper.journal();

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

} // namespace
