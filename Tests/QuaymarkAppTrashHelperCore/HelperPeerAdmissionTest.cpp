#include "HelperListener.hpp"
#include "HelperProgramHarness.hpp"
#include "HelperOptions.hpp"
#include "HelperPeerAdmission.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <sstream>

using namespace quaymark;
using namespace quaymark::helper;

namespace {

std::string ownExecutable()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
}

std::uint64_t ownStartTime()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 22; ++index)
        fields >> field;
    return std::stoull(field);
}

// A listening socket in a temporary folder and connections to it.
class AdmissionSocket {
public:
    AdmissionSocket()
    {
        m_path = m_folder.filePath(QStringLiteral("s")).toStdString();
        auto listening = listenAt(m_path);
        if (listening)
            m_listening = std::move(*listening);
    }
    bool isUp() const { return m_listening.isOpen(); }
    AppTrashHelperFileDescriptor accept() const { return AppTrashHelperFileDescriptor(::accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC)); }
    // System calls only, so a forked child may connect too.
    int connectHere() const { return quaymark::testing::connectToHelperSocket(m_path); }

private:
    QTemporaryDir m_folder;
    std::string m_path;
    AppTrashHelperFileDescriptor m_listening;
};

// A child of this test that connects to the socket, after it has traced itself when `traced`
// says so, then ends, or with `stays` waits to be killed. Its pid; `connected` tells whether all
// of that went well.
pid_t forkConnectingChild(const AdmissionSocket& socket, bool traced, bool stays, bool& connected)
{
    connected = false;
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool prepared = !traced || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
        const int fd = socket.connectHere();
        const char done = prepared && fd >= 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &done, 1);
        if (stays)
            ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    connected = child > 0 && ::read(ready[0], &done, 1) == 1 && done == 'y';
    ::close(ready[0]);
    return child;
}

TEST(HelperPeerAdmission, AdmitsAProcessOfTheAdmittedProgramWithItsUidPidAndStartTime)
{
    AdmissionSocket socket;
    ASSERT_TRUE(socket.isUp());
    const auto program = HelperAdmittedProgram::at(ownExecutable(), false);
    ASSERT_TRUE(program.has_value()) << program.error();
    AppTrashHelperFileDescriptor client(socket.connectHere());
    ASSERT_TRUE(client.isOpen());
    AppTrashHelperFileDescriptor server = socket.accept();
    const auto peer = admitPeer(server.get(), *program);
    ASSERT_TRUE(peer.has_value()) << toText(peer.error());
    EXPECT_EQ(peer->uid, ::geteuid());
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_EQ(peer->startTime, ownStartTime());
    ASSERT_TRUE(peer->pidfd && peer->pidfd->isOpen());
}

TEST(HelperPeerAdmission, RefusesAProcessOfAnotherProgram)
{
    AdmissionSocket socket;
    ASSERT_TRUE(socket.isUp());
    // Another executable of this machine: its inode is not this test's.
    const auto other = HelperAdmittedProgram::at("/usr/bin/env", false);
    ASSERT_TRUE(other.has_value()) << other.error();
    AppTrashHelperFileDescriptor client(socket.connectHere());
    AppTrashHelperFileDescriptor server = socket.accept();
    const auto peer = admitPeer(server.get(), *other);
    ASSERT_FALSE(peer.has_value());
    EXPECT_EQ(peer.error(), HelperAdmissionRefusal::otherProgram);
}

TEST(HelperPeerAdmission, RefusesTheAdmittedProgramOfAnotherInstallation)
{
    AdmissionSocket socket;
    ASSERT_TRUE(socket.isUp());
    const auto admitted = HelperAdmittedProgram::at(ownExecutable(), false);
    ASSERT_TRUE(admitted.has_value()) << admitted.error();
    struct Case {
        const char* what;
        std::vector<AppTrashHelperCertificate> helperCertificates;
    };
    const std::string elsewhere = "owner=0\nprefix=/opt/elsewhere";
    const Case cases[] = {
        {"the helper installed elsewhere", {AppTrashHelperCertificate(elsewhere.begin(), elsewhere.end())}},
        {"a helper chain of two", {admitted->helperCertificates.front(), admitted->helperCertificates.front()}},
        {"the helper's own side unknown", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelperAdmittedProgram program = *admitted;
        program.helperCertificates = c.helperCertificates;
        AppTrashHelperFileDescriptor client(socket.connectHere());
        AppTrashHelperFileDescriptor server = socket.accept();
        const auto peer = admitPeer(server.get(), program);
        ASSERT_FALSE(peer.has_value());
        EXPECT_EQ(peer.error(), HelperAdmissionRefusal::otherInstallation);
    }
}

// A peer that connected and ended before the helper looked at it is never taken for whatever
// process comes next, whether it was reaped already or is still a zombie.
TEST(HelperPeerAdmission, APeerThatEndedBeforeItsCheckIsRefused)
{
    for (const bool reaped : {true, false}) {
        SCOPED_TRACE(reaped ? "reaped" : "zombie");
        AdmissionSocket socket;
        ASSERT_TRUE(socket.isUp());
        const auto program = HelperAdmittedProgram::at(ownExecutable(), false);
        ASSERT_TRUE(program.has_value());
        bool connected = false;
        const pid_t child = forkConnectingChild(socket, false, false, connected);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(connected);
        if (reaped) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        } else {
            // Wait until it has ended, leaving it unreaped.
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
        }
        AppTrashHelperFileDescriptor server = socket.accept();
        ASSERT_TRUE(server.isOpen());
        const auto peer = admitPeer(server.get(), *program);
        ASSERT_FALSE(peer.has_value());
        EXPECT_EQ(peer.error(), HelperAdmissionRefusal::processGone);
        if (!reaped) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
    }
}

// The pid of a peer that ended may pass to another process, even one of the admitted program:
// its /proc folder then shows that process. The peer's own handle says it ended, so it is refused.
TEST(HelperPeerAdmission, APidThatPassedToAnotherProcessIsNotTakenForThePeer)
{
    AdmissionSocket socket;
    ASSERT_TRUE(socket.isUp());
    const auto program = HelperAdmittedProgram::at(ownExecutable(), false);
    ASSERT_TRUE(program.has_value());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        [[maybe_unused]] const int fd = socket.connectHere();
        ::_exit(0);
    }
    // Ended, not yet reaped: the kernel still hands out its process handle.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    AppTrashHelperFileDescriptor server = socket.accept();
    ASSERT_TRUE(server.isOpen());
    // A /proc where the pid now names a running process of the admitted program.
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QString entry = proc.filePath(QString::number(child));
    ASSERT_TRUE(QDir().mkpath(entry));
    ASSERT_TRUE(QFile::link(QString::fromStdString(ownExecutable()), entry + QStringLiteral("/exe")));
    QFile stat(entry + QStringLiteral("/stat"));
    ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
    stat.write(QByteArray::number(child) + " (Quaymark) S 1 1 1 0 -1 4194304 1 0 0 0 0 0 0 0 20 0 1 0 99999 0 0\n");
    stat.close();
    const auto peer = admitPeer(server.get(), *program, proc.path().toStdString());
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(peer.has_value());
    EXPECT_EQ(peer.error(), HelperAdmissionRefusal::processGone);
}

TEST(HelperPeerAdmission, ReadsTheStartTimeWhateverTheCommandNameHolds)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> startTime;
    };
    const Case cases[] = {
        {"42 (cat) R 1 1 1 0 -1 4194304 122 0 0 0 0 0 0 0 20 0 1 0 7267419 3133440 393", 7267419},
        {"42 (a) (b) R 1 1 1 0 -1 4194304 122 0 0 0 0 0 0 0 20 0 1 0 55 3133440 393\n", 55},
        {"42 (x) 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 77 ", 77},
        {"42 (name) 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19)", std::nullopt},
        {"42 (short) S 1 2 3", std::nullopt},
        {"42 (bad) R 1 1 1 0 -1 4194304 122 0 0 0 0 0 0 0 20 0 1 0 12x 3133440", std::nullopt},
        {"no parenthesis at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(procStatStartTime(c.text), c.startTime);
    }
}

TEST(HelperAdmittedProgram, ServedAsRootOnlyAProgramNoOneButRootCanChange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string inTemporary = folder.filePath(QStringLiteral("Quaymark")).toStdString();
    {
        std::ofstream file(inTemporary);
        file << "program";
    }
    ::chmod(inTemporary.c_str(), 0755);
    struct Case {
        const char* what;
        std::string path;
        bool requireRootOwned;
        bool admitted;
    };
    const Case cases[] = {
        // A system program: root's, in root's folders.
        {"a root-owned program in root's folders", "/usr/bin/env", true, true},
        // Reached through links (/bin, sh): what the link points at could change.
        {"a program reached through links", "/bin/sh", true, false},
        // The temporary folder is writable by everyone: whoever can rename there can swap it.
        {"a program below a folder others can write", inTemporary, true, false},
        {"the same file served to a test as a user", inTemporary, false, true},
        {"a relative path", "bin/sh", false, false},
        {"a folder", "/bin", false, false},
        {"nothing", folder.filePath(QStringLiteral("missing")).toStdString(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HelperAdmittedProgram::at(c.path, c.requireRootOwned).has_value(), c.admitted);
    }
    // A program others may write is refused as well, wherever it stands.
    if (::geteuid() == 0) {
        const std::string rootFolder = "/var/tmp/quaymark-admission-test-" + std::to_string(::getpid());
        ASSERT_EQ(::mkdir(rootFolder.c_str(), 0755), 0);
        const std::string groupWritable = rootFolder + "/Quaymark";
        {
            std::ofstream file(groupWritable);
        }
        ::chmod(groupWritable.c_str(), 0775);
        EXPECT_FALSE(HelperAdmittedProgram::at(groupWritable, true).has_value());
        ::chmod(groupWritable.c_str(), 0755);
        // /var/tmp is writable by everyone, so still no.
        EXPECT_FALSE(HelperAdmittedProgram::at(groupWritable, true).has_value());
        ::unlink(groupWritable.c_str());
        ::rmdir(rootFolder.c_str());
    }
}

TEST(HelperOptions, AsRootNothingComesFromTheCommandLine)
{
    const auto asRoot = HelperOptions::parse({}, true);
    ASSERT_TRUE(asRoot.has_value());
    EXPECT_EQ(asRoot->clientProgram, HelperOptions::installedClientProgram);
    EXPECT_EQ(asRoot->rootFolder, "/");
    EXPECT_TRUE(asRoot->socketPath.empty());
    EXPECT_TRUE(asRoot->busAddress.empty());
    EXPECT_EQ(asRoot->idleTimeout, std::chrono::milliseconds(5000));

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool root;
        bool accepted;
    };
    const Case cases[] = {
        {"test arguments given to root", {"--socket", "/tmp/s", "--client", "/tmp/c", "--root", "/tmp/r"}, true, false},
        {"any single argument given to root", {"--bus"}, true, false},
        {"test arguments as a user", {"--socket", "/tmp/s", "--client", "/tmp/c", "--root", "/tmp/r", "--bus", "unix:path=/tmp/b"}, false, true},
        {"systemd's socket as a user", {"--client", "/tmp/c", "--root", "/tmp/r"}, false, true},
        {"no client as a user", {"--socket", "/tmp/s", "--root", "/tmp/r"}, false, false},
        {"no root folder as a user", {"--socket", "/tmp/s", "--client", "/tmp/c"}, false, false},
        {"an unknown argument", {"--client", "/tmp/c", "--root", "/tmp/r", "--admit-all", "yes"}, false, false},
        {"a name without its value", {"--client", "/tmp/c", "--root"}, false, false},
        {"an idle time-out as a user", {"--client", "/tmp/c", "--root", "/tmp/r", "--idle-timeout", "250"}, false, true},
        {"an idle time-out of nothing", {"--client", "/tmp/c", "--root", "/tmp/r", "--idle-timeout", "0"}, false, false},
        {"an idle time-out that is no number", {"--client", "/tmp/c", "--root", "/tmp/r", "--idle-timeout", "5s"}, false, false},
        {"an idle time-out given to root", {"--idle-timeout", "250"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HelperOptions::parse(c.arguments, c.root).has_value(), c.accepted);
    }
}

// As root the helper serves the program of its own installation: the Debian package's under /usr,
// scripts/install-helper's under /usr/local; a helper elsewhere serves /usr/local's.
TEST(HelperOptions, AsRootTheClientIsTheProgramOfTheHelpersOwnInstallation)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/libexec/quaymark/QuaymarkAppTrashHelper", "/usr/bin/Quaymark"},
        {"/usr/local/libexec/quaymark/QuaymarkAppTrashHelper", "/usr/local/bin/Quaymark"},
        {"/opt/quaymark/libexec/quaymark/QuaymarkAppTrashHelper", "/opt/quaymark/bin/Quaymark"},
        {"/libexec/quaymark/QuaymarkAppTrashHelper", "/bin/Quaymark"},
        {"/home/user/src/build/ci/bin/QuaymarkAppTrashHelper", HelperOptions::installedClientProgram},
        {"/usr/libexec/QuaymarkAppTrashHelper", HelperOptions::installedClientProgram},
        {"/usr/libexec/quaymark/", HelperOptions::installedClientProgram},
        {"/usr/libexec/quaymark/tools/QuaymarkAppTrashHelper", HelperOptions::installedClientProgram},
        {"usr/libexec/quaymark/QuaymarkAppTrashHelper", HelperOptions::installedClientProgram},
        {"", HelperOptions::installedClientProgram},
    };
    for (const auto& [helper, client] : cases) {
        SCOPED_TRACE(helper);
        const auto asRoot = HelperOptions::parse({}, true, helper);
        ASSERT_TRUE(asRoot.has_value());
        EXPECT_EQ(asRoot->clientProgram, client);
        // Run as a user the client is the one given, wherever the helper stands.
        const auto asUser = HelperOptions::parse({"--client", "/tmp/c", "--root", "/tmp/r"}, false, helper);
        ASSERT_TRUE(asUser.has_value());
        EXPECT_EQ(asUser->clientProgram, "/tmp/c");
    }
}

} // namespace

namespace {

TEST(HelperPeerAdmission, ReadsTheTracerOfAStatusText)
{
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> rows = {
        {"Name:\tQuaymark\nState:\tS (sleeping)\nTracerPid:\t0\nUid:\t1000\n", 0},
        {"Name:\tQuaymark\nTracerPid:\t4711\nUid:\t1000\n", 4711},
        {"TracerPid:\t12", 12},
        {"Name:\tTracerPid:\t9\nTracerPid:\t0\n", 0}, // a name that looks like the line
        {"Name:\tQuaymark\nUid:\t1000\n", std::nullopt},
        {"Name:\tQuaymark\nTracerPid:\t\n", std::nullopt},
        {"Name:\tQuaymark\nTracerPid:\t-1\n", std::nullopt},
        {"Name:\tQuaymark\nTracerPid:\t12x\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, tracer] : rows)
        EXPECT_EQ(procStatusTracerPid(text), tracer) << text;
}

// A process of the admitted program that another traces could have code put into it: refused.
TEST(HelperPeerAdmission, ATracedPeerIsRefused)
{
    AdmissionSocket socket;
    ASSERT_TRUE(socket.isUp());
    const auto program = HelperAdmittedProgram::at(ownExecutable(), false);
    ASSERT_TRUE(program.has_value());
    // Traced by this test from its start on.
    bool connected = false;
    const pid_t child = forkConnectingChild(socket, true, true, connected);
    ASSERT_GT(child, 0);
    std::optional<std::expected<HelperPeer, HelperAdmissionRefusal>> peer;
    if (connected) {
        AppTrashHelperFileDescriptor server = socket.accept();
        peer = admitPeer(server.get(), *program);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(peer.has_value());
    ASSERT_FALSE(peer->has_value());
    EXPECT_EQ(peer->error(), HelperAdmissionRefusal::traced);
}

} // namespace

namespace {

// After admission the peer ended and its pid passed to another process of the admitted program,
// which shows, through /proc, everything the peer showed. Only the peer's pidfd tells them apart.
TEST(HelperPeerRecheck, APeerWhosePidPassedToAnotherProcessIsGone)
{
    AdmissionSocket socket;
    ASSERT_TRUE(socket.isUp());
    const auto program = HelperAdmittedProgram::at(ownExecutable(), false);
    ASSERT_TRUE(program.has_value());
    bool connected = false;
    const pid_t child = forkConnectingChild(socket, false, true, connected);
    ASSERT_TRUE(connected);
    AppTrashHelperFileDescriptor server = socket.accept();
    const auto peer = admitPeer(server.get(), *program);
    ASSERT_TRUE(peer.has_value()) << toText(peer.error());
    EXPECT_TRUE(recheckPeer(*peer, *program).has_value());

    // The /proc the helper would read once the pid is another's: copies of the peer's own files.
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QString entry = proc.filePath(QString::number(child));
    ASSERT_TRUE(QDir().mkpath(entry));
    ASSERT_TRUE(QFile::link(QString::fromStdString(ownExecutable()), entry + QStringLiteral("/exe")));
    for (const char* name : {"stat", "status", "environ"}) {
        QFile from(QStringLiteral("/proc/%1/%2").arg(child).arg(QLatin1String(name)));
        QFile to(entry + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly));
        to.write(from.readAll());
    }
    EXPECT_TRUE(recheckPeer(*peer, *program, proc.path().toStdString()).has_value()) << "the copy passes while the peer lives";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto again = recheckPeer(*peer, *program, proc.path().toStdString());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), HelperAdmissionRefusal::processGone);
}

TEST(HelperPeerRecheck, FindsTheLoaderVariablesOfAnEnvironmentInAnyPieces)
{
    struct Row {
        std::string environment;
        std::string found;
    };
    const std::vector<Row> rows = {
        {std::string("HOME=/home/a\0PATH=/usr/bin\0", 27), ""},
        {std::string("HOME=/home/a\0LD_PRELOAD=/tmp/x.so\0", 34), "LD_PRELOAD"},
        {std::string("LD_AUDIT=/tmp/a.so\0", 19), "LD_AUDIT"},
        {std::string("A=1\0LD_LIBRARY_PATH=\0", 21), "LD_LIBRARY_PATH"},
        {std::string("LD_PRELOADX=1\0X_LD_PRELOAD=1\0LD_BIND_NOW=1\0", 43), ""},
        {std::string("A=LD_PRELOAD=1\0", 15), ""},
        {std::string("LD_PRELOAD=/tmp/last-without-its-nul", 36), "LD_PRELOAD"},
    };
    for (const Row& row : rows) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, row.environment.size()}) {
            HelperEnvironmentScanner scanner;
            for (std::size_t at = 0; at < row.environment.size(); at += piece)
                scanner.feed(std::string_view(row.environment).substr(at, piece));
            scanner.feed(std::string_view("\0", 1));
            EXPECT_EQ(scanner.loaderVariable(), row.found) << row.environment << " in pieces of " << piece;
        }
    }
}

TEST(HelperPeerRecheck, ReadsTheUidsOfAStatusText)
{
    using Uids = std::array<std::uint64_t, 4>;
    const std::vector<std::pair<std::string, std::optional<Uids>>> rows = {
        {"Name:\tQuaymark\nUid:\t1000\t1000\t1000\t1000\nGid:\t1000\t1000\t1000\t1000\n", Uids{1000, 1000, 1000, 1000}},
        {"Uid:\t0\t1000\t0\t1000\n", Uids{0, 1000, 0, 1000}},
        {"Name:\tUid:\t1\t1\t1\t1\nUid:\t5\t5\t5\t5\n", Uids{5, 5, 5, 5}},
        {"Name:\tQuaymark\nUid:\t1000\t1000\t1000\n", std::nullopt},
        {"Name:\tQuaymark\nUid:\t1000\t1000\t1000\t1000\t7\n", std::nullopt},
        {"Name:\tQuaymark\nUid:\t-1\t1000\t1000\t1000\n", std::nullopt},
        {"Name:\tQuaymark\n", std::nullopt},
    };
    for (const auto& [text, uids] : rows)
        EXPECT_EQ(procStatusUids(text), uids) << text;
}

// The groups a request acts with are the process's: its status's "Gid:" and "Groups:" lines.
TEST(HelperPeerRecheck, ReadsTheGroupsOfAStatusText)
{
    using Gids = std::array<std::uint64_t, 4>;
    const std::vector<std::tuple<std::string, std::optional<Gids>, std::optional<std::vector<gid_t>>>> rows = {
        {"Name:\tQuaymark\nGid:\t1000\t1000\t1000\t1001\nFDSize:\t64\nGroups:\t4 24 1000 \n", Gids{1000, 1000, 1000, 1001},
         std::vector<gid_t>{4, 24, 1000}},
        {"Gid:\t5\t5\t5\t5\nGroups:\t\n", Gids{5, 5, 5, 5}, std::vector<gid_t>{}},
        {"Name:\tGroups: 0 0\nGid:\t5\t5\t5\t5\nGroups:\t7\n", Gids{5, 5, 5, 5}, std::vector<gid_t>{7}},
        {"Gid:\t5\t5\t5\nGroups:\t7x\n", std::nullopt, std::nullopt},
        {"Gid:\t5\t5\t5\t5\nGroups:\t-7\n", Gids{5, 5, 5, 5}, std::nullopt},
        {"Name:\tQuaymark\n", std::nullopt, std::nullopt},
    };
    for (const auto& [text, gids, groups] : rows) {
        EXPECT_EQ(procStatusGids(text), gids) << text;
        EXPECT_EQ(procStatusGroups(text), groups) << text;
    }
}

TEST(HelperPeerRecheck, ListsTheExecutableFileMappingsOfAMapsText)
{
    const std::string maps = "00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/dbus-daemon\n"
                             "00651000-00652000 rw-p 00051000 08:02 173521      /usr/bin/dbus-daemon\n"
                             "7f2c4000-7f2c5000 r-xp 00000000 00:00 0 \n"
                             "7ffd1000-7ffd3000 r-xp 00000000 00:00 0           [vdso]\n"
                             "7f00aa000-7f00bb000 r-xp 00000000 08:02 42        /home/a/x.so (deleted)\n"
                             "garbage line\n"
                             "7f00cc000-7f00dd000 r--p 00000000 08:02 43        /usr/lib/libc.so.6";
    EXPECT_EQ(procMapsExecutableFiles(maps), (std::vector<std::string>{"400000-452000", "7f00aa000-7f00bb000"}));
}

} // namespace

namespace {

// The executable file mappings by range, device and inode: another inode behind the same range
// is another list; data, anonymous and kernel mappings are not in it.
TEST(HelperPeerAdmission, TheMappedCodeListNamesEachExecutableFileByItsIdentity)
{
    const std::string maps = "5600-5700 r-xp 00001000 fd:01 1234    /usr/bin/quaymark\n"
                             "5700-5800 rw-p 00002000 fd:01 1234    /usr/bin/quaymark\n"
                             "7f00-7f80 r-xp 00000000 fd:01 99    /usr/lib/libc.so.6\n"
                             "7f80-7f90 rwxp 00000000 00:00 0 \n"
                             "ffff-10000 r-xp 00000000 00:00 0    [vdso]\n";
    EXPECT_EQ(procMapsExecutableIdentities(maps), "5600-5700 r-xp 00001000 fd:01 1234\n7f00-7f80 r-xp 00000000 fd:01 99\n");
    std::string swapped = maps;
    swapped.replace(swapped.find(" 99 "), 4, " 98 ");
    EXPECT_NE(procMapsExecutableIdentities(swapped), procMapsExecutableIdentities(maps));
}

// Asked of the kernel, the list is the very text the maps file gives, for this process as it runs
// and after it maps another file as code; a file that is not a maps file answers nothing.
TEST(HelperPeerAdmission, TheKernelsAnswerOfTheMappedCodeIsTheMapsTextsList)
{
    const auto fromText = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? procMapsExecutableIdentities(maps.readAll().toStdString()) : std::string();
    };
    const auto asked = [] {
        const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        const auto identities = queriedExecutableIdentities(maps);
        ::close(maps);
        return identities;
    };
    const auto first = asked();
    if (!first)
        GTEST_SKIP() << "this kernel does not answer PROCMAP_QUERY (Linux 6.11)";
    // Read twice around the text: no thread of this test maps anything meanwhile.
    const std::string text = fromText();
    EXPECT_EQ(*first, text);
    EXPECT_NE(first->find(" r-xp "), std::string::npos);
    const int program = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(program, 0);
    void* code = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, program, 0);
    ::close(program);
    ASSERT_NE(code, MAP_FAILED);
    const auto mapped = asked();
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, fromText());
    EXPECT_NE(*mapped, *first);
    ::munmap(code, 4096);
    const int notMaps = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(queriedExecutableIdentities(notMaps));
    ::close(notMaps);
}

} // namespace
