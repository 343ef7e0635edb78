#include "HelperFakePolkit.hpp"
#include "HelperProgramHarness.hpp"

#include "AppTrashHelperConstants.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/mman.h>

#include <atomic>

using namespace quaymark;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::FakeHelperPolkit;
using quaymark::testing::HelperProgramHarness;

namespace {

AppTrashHelperRequest health(std::uint64_t id)
{
    return {id, AppTrashHelperOperation::healthCheck, {}};
}

AppTrashHelperRequest trash(std::uint64_t id, const std::string& path)
{
    return {id, AppTrashHelperOperation::trashItem, path};
}

TEST(HelperProgram, ServesTheAdmittedProgramAndEndsAfterItsLastConnection)
{
    HelperProgramHarness helper;
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    // Two connections; the first closes and the second is still served.
    const auto replies = helper.runAsServedUser({{0, health(11)}, {1, health(12)}, {0, std::nullopt}, {1, health(13)}});
    ASSERT_EQ(replies.size(), 3u) << helper.journal();
    for (std::size_t index = 0; index < replies.size(); ++index) {
        ASSERT_TRUE(replies[index]) << helper.journal();
        EXPECT_TRUE(replies[index]->ok);
        EXPECT_EQ(replies[index]->id, 11u + index);
    }
    // The process ended, and with it its last connection: so does the helper.
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
    // A journal line for each request, naming the requesting process.
    const std::string journal = helper.journal();
    EXPECT_NE(journal.find("request=11 uid=" + std::to_string(helper.servedUid) + " operation=healthCheck result=none pid=" +
                           std::to_string(helper.lastRequesterPid)),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("request=13"), std::string::npos);
}

TEST(HelperProgram, RefusesAnotherExecutableAndKeepsServing)
{
    HelperProgramHarness helper;
    ASSERT_TRUE(helper.isReady());
    // It serves another program: this test's process is not it.
    ASSERT_TRUE(helper.start("/usr/bin/env")) << helper.journal();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto replies = helper.askAsServedUser({health(static_cast<std::uint64_t>(attempt))});
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(replies[0].has_value());
        // Still there to refuse the next one.
        ASSERT_TRUE(helper.waitForJournal("refused a connection uid=" + std::to_string(helper.servedUid) + " pid="
                                          + std::to_string(helper.lastRequesterPid) + ": the peer runs another program"))
            << helper.journal();
    }
    EXPECT_TRUE(helper.isRunning());
    EXPECT_EQ(helper.journal().find("operation="), std::string::npos);
}

TEST(HelperProgram, MovesAnItemOfTheRequestersHomeIntoItsTrashWithoutAskingPolkit)
{
    FakeHelperPolkit polkit; // gone after the connection that serves it
    PrivateBus bus(true);
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection polkitBus = bus.connect(QStringLiteral("helper-test-polkit"));
    ASSERT_TRUE(polkitBus.isConnected()) << polkitBus.lastError().message().toStdString();
    ASSERT_TRUE(polkitBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit));
    ASSERT_TRUE(polkitBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));

    HelperProgramHarness helper;
    ASSERT_TRUE(helper.isReady());
    const std::string item = helper.home + "/.config/Foo";
    helper.makeFile(item + "/settings.json", "{}");
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
    const auto replies = helper.askAsServedUser({trash(21, item)}, [] { QCoreApplication::processEvents(); });
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok) << replies[0]->message;
    EXPECT_EQ(replies[0]->id, 21u);
    EXPECT_EQ(replies[0]->trashedPath, helper.home + "/.local/share/Trash/files/Foo");
    EXPECT_FALSE(helper.exists(item));
    EXPECT_TRUE(helper.exists(helper.home + "/.local/share/Trash/files/Foo/settings.json"));
    EXPECT_TRUE(polkit.checks.isEmpty());
}

// Outside the home only polkit's yes for the checked process lets a move go ahead.
TEST(HelperProgram, OutsideTheHomeOnlyPolkitsYesForThatProcessMovesAnything)
{
    struct Case {
        const char* what;
        bool polkitOnTheBus;
        bool authorizes;
        bool moved;
    };
    const Case cases[] = {
        {"polkit says no", true, false, false},
        {"polkit says yes", true, true, true},
        {"no polkit answers", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHelperPolkit polkit; // gone after the connection that serves it
        PrivateBus bus(true);
        if (!bus.isUp())
            GTEST_SKIP() << "dbus-daemon is not installed";
        QDBusConnection polkitBus = bus.connect(QStringLiteral("helper-test-polkit"));
        polkit.authorizes = c.authorizes;
        if (c.polkitOnTheBus) {
            ASSERT_TRUE(polkitBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit));
            ASSERT_TRUE(polkitBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
        }
        HelperProgramHarness helper;
        ASSERT_TRUE(helper.isReady());
        helper.makeFile("/opt/Foo/foo.bin");
        // /opt/Foo is an application's: an entry of the system's runs its program.
        helper.makeFile("/usr/share/applications/foo.desktop", "[Desktop Entry]\nExec=/opt/Foo/foo.bin\n");
        // The package manager's lists: none of them owns /opt/Foo.
        helper.makeFile("/var/lib/dpkg/status", "Package: base\nStatus: install ok installed\nArchitecture: all\nVersion: 1\n"
                                                "Maintainer: M <m@example.org>\nDescription: base\n\n");
        helper.makeFile("/var/lib/dpkg/info/base.list", "/usr/bin/env\n");
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
        const auto replies = helper.askAsServedUser({trash(31, "/opt/Foo")}, [] { QCoreApplication::processEvents(); });
        ASSERT_EQ(replies.size(), 1u) << helper.requesterEnd() << "\n" << helper.journal();
        ASSERT_TRUE(replies[0]) << helper.journal();
        EXPECT_EQ(replies[0]->ok, c.moved) << replies[0]->message << "\n" << helper.journal();
        EXPECT_EQ(helper.exists("/opt/Foo"), !c.moved);
        if (!c.moved) {
            EXPECT_EQ(replies[0]->errorCode, AppTrashHelperErrorCode::permissionDenied);
        }
        if (c.polkitOnTheBus) {
            ASSERT_EQ(polkit.checks.size(), 1);
            const FakeHelperPolkit::Check& check = polkit.checks.first();
            EXPECT_EQ(check.kind, QStringLiteral("unix-process"));
            EXPECT_EQ(check.action, QString::fromUtf8(AppTrashHelperConstants::polkitActionIdentifier.data(),
                                                      static_cast<qsizetype>(AppTrashHelperConstants::polkitActionIdentifier.size())));
            // The very process that asked, by pid, start time and uid; the admin may be asked.
            EXPECT_EQ(check.subject.value(QStringLiteral("pid")).toUInt(), static_cast<uint>(helper.lastRequesterPid));
            EXPECT_GT(check.subject.value(QStringLiteral("start-time")).toULongLong(), 0u);
            EXPECT_EQ(check.subject.value(QStringLiteral("uid")).toInt(), static_cast<int>(helper.servedUid));
            EXPECT_EQ(check.flags, 1u);
        }
    }
}

TEST(HelperProgram, ServesTheSocketSystemdPasses)
{
    HelperProgramHarness helper;
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), {}, true)) << helper.journal();
    const auto replies = helper.askAsServedUser({health(41)});
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]) << helper.journal();
    EXPECT_TRUE(replies[0]->ok);
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.exitCode(), 0);
}

TEST(HelperProgram, AsRootItTakesNoArguments)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs the helper as root";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess process;
    process.start(QString::fromLatin1(QUAYMARK_TRASH_HELPER_PROGRAM),
                  {QStringLiteral("--socket"), folder.filePath(QStringLiteral("s")), QStringLiteral("--client"), QString::fromStdString(HelperProgramHarness::ownExecutable()),
                   QStringLiteral("--root"), folder.path()});
    ASSERT_TRUE(process.waitForFinished(HelperProgramHarness::patienceMs));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("takes no arguments"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("s"))));
}

} // namespace

namespace {

struct RaceFlags {
    std::atomic<int> pause{0};
    std::atomic<int> paused{0};
    std::atomic<int> stop{0};
    std::atomic<long> exchanges{0};
};

int exitStatusOfRaceChild(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child of this test as the uid; only system calls in it.
template <typename Body>
pid_t raceChildAs(uid_t uid, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    return child;
}

// Run as root and told yes by polkit, the helper moves another user's folder out of the
// requester's folder while the requester swaps it, again and again, with another user's folder
// beside it. What reaches the Trash is only ever the item checked; anything swapped in goes back.
TEST(HelperAsRootRace, AnItemSwappedDuringTheAdministratorsMoveGoesBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    constexpr int tries = 150;
    FakeHelperPolkit polkit;
    PrivateBus bus(true);
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection polkitBus = bus.connect(QStringLiteral("helper-race-polkit"));
    polkit.authorizes = true;
    ASSERT_TRUE(polkitBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit));
    ASSERT_TRUE(polkitBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();

    constexpr uid_t requester = HelperProgramHarness::requesterUid;
    constexpr uid_t other = HelperProgramHarness::otherRequesterUid;
    const std::filesystem::path race = helper.home + "/.config/race";
    const std::filesystem::path files = helper.home + "/.local/share/Trash/files";
    const std::filesystem::path infos = helper.home + "/.local/share/Trash/info";
    std::filesystem::create_directories(race);
    for (const std::filesystem::path& folder : {race.parent_path(), race})
        ASSERT_EQ(::chown(folder.c_str(), requester, requester), 0);
    for (const char* name : {"item", "victim"}) {
        std::filesystem::create_directory(race / name);
        std::ofstream(race / name / "mark") << name;
        ASSERT_EQ(::chown((race / name).c_str(), other, other), 0);
    }
    const auto inodeOf = [](const std::filesystem::path& path) {
        struct stat status{};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t victim = inodeOf(race / "victim");

    void* memory = ::mmap(nullptr, sizeof(RaceFlags), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* flags = new (memory) RaceFlags;
    const std::string itemPath = (race / "item").string();
    const std::string victimPath = (race / "victim").string();
    const pid_t swapper = raceChildAs(requester, [&] {
        while (!flags->stop.load()) {
            if (flags->pause.load()) {
                flags->paused = 1;
                while (flags->pause.load() && !flags->stop.load())
                    ;
                flags->paused = 0;
                continue;
            }
            if (::renameat2(AT_FDCWD, itemPath.c_str(), AT_FDCWD, victimPath.c_str(), RENAME_EXCHANGE) == 0)
                ++flags->exchanges;
        }
        return 0;
    });
    int go[2];
    int told[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    const std::string socketPath = helper.socketPath;
    const pid_t asking = raceChildAs(requester, [&] {
        const int fd = quaymark::testing::connectToHelperSocket(socketPath);
        for (int index = 0; index < tries; ++index) {
            char byte = 0;
            if (fd < 0 || ::read(go[0], &byte, 1) != 1)
                return 1;
            const auto reply = HelperProgramHarness::ask(fd, trash(static_cast<std::uint64_t>(index) + 1, itemPath));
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
    // Everything in the Trash goes back into the race folder; the victim found there after a
    // reply that did not move it is a win.
    const auto settle = [&](bool countWins, char answer) {
        std::vector<std::filesystem::path> trashed;
        if (std::filesystem::exists(files))
            for (const auto& entry : std::filesystem::directory_iterator(files))
                trashed.push_back(entry.path());
        const std::size_t expected = answer == 'o' ? 1 : 0;
        if (countWins && trashed.size() > expected)
            ++wins;
        for (const std::filesystem::path& entry : trashed) {
            const bool isVictim = inodeOf(entry) == victim;
            const std::filesystem::path back = race / (isVictim ? "victim" : "item");
            if (std::filesystem::exists(std::filesystem::symlink_status(back)))
                std::filesystem::rename(back, race / (isVictim ? "item" : "victim"));
            std::filesystem::rename(entry, back);
        }
        if (std::filesystem::exists(infos))
            for (const auto& entry : std::filesystem::directory_iterator(infos))
                std::filesystem::remove(entry.path());
    };
    for (; tried < tries; ++tried) {
        flags->pause = 0;
        char answer = 0;
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QCoreApplication::processEvents();
            struct pollfd readable{told[0], POLLIN, 0};
            if (::poll(&readable, 1, 5) == 1 && ::read(told[0], &answer, 1) == 1)
                break;
            ASSERT_LT(waited.elapsed(), 2 * HelperProgramHarness::patienceMs) << helper.journal();
        }
        ASSERT_NE(answer, 'c') << helper.journal();
        (answer == 'o' ? moved : refused) += 1;
        flags->pause = 1;
        while (!flags->paused.load())
            ;
        settle(true, answer);
    }
    flags->stop = 1;
    EXPECT_EQ(exitStatusOfRaceChild(swapper), 0);
    EXPECT_EQ(exitStatusOfRaceChild(asking), 0);
    for (const int fd : {go[0], go[1], told[0], told[1]})
        ::close(fd);
    std::printf("item-exchange race: %d tries, %d wins, %ld exchanges, %d moved, %d refused\n", tried, wins, flags->exchanges.load(), moved, refused);
    EXPECT_EQ(tried, tries);
    EXPECT_EQ(wins, 0) << helper.journal();
    EXPECT_GT(flags->exchanges.load(), 0);
    ::munmap(memory, sizeof(RaceFlags));
}

} // namespace
