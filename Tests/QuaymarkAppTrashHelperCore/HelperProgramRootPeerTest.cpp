// The real helper run as root (see HelperProgramHarness): which peers it serves and how many
// connections and refusals it takes. This program also runs as the requesters these tests start.
#include "HelperProgramRootFixture.hpp"

using namespace helper_root_test;

namespace {

// This program started with the variable set is a requester: it sends a health check on the
// inherited connection, exits 0 on an answer and 1 when the connection closed unanswered.
const bool runsAsRequester = [] {
    const char* fd = std::getenv(requestFdVariable);
    if (fd == nullptr)
        return false;
    const auto reply = HelperProgramHarness::ask(std::atoi(fd), {2, AppTrashHelperOperation::healthCheck, {}});
    ::_exit(reply ? 0 : 1);
}();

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

} // namespace
