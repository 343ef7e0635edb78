#include "HelperListener.hpp"
#include "HelperProgramHarness.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <poll.h>

using namespace quaymark;
using namespace quaymark::helper;
using namespace std::chrono_literals;

namespace {

// Generous: the machine may be busy; nothing waits this long when the code is right.
constexpr auto kPatience = 20s;

HelperPeer fakePeer()
{
    HelperPeer peer;
    peer.uid = 1000;
    peer.pid = 4242;
    return peer;
}

// Limits whose idle time-out never runs out while a test waits.
HelperListenerLimits patientLimits()
{
    HelperListenerLimits limits;
    limits.idleTimeout = std::chrono::milliseconds(kPatience) * 3;
    return limits;
}

// A listener on a temporary socket, run on a thread of its own.
class ListenerHarness {
public:
    explicit ListenerHarness(HelperRequestHandler handler, HelperAdmission admission = nullptr, HelperListenerLimits limits = patientLimits(),
                             HelperRecheck recheck = nullptr)
    {
        m_path = m_folder.filePath(QStringLiteral("helper.sock")).toStdString();
        auto listening = listenAt(m_path);
        if (!listening)
            return;
        if (!admission)
            admission = [](int) -> std::expected<HelperPeer, HelperAdmissionRefusal> { return fakePeer(); };
        m_listener = std::make_unique<HelperListener>(std::move(*listening), std::move(admission), std::move(recheck), std::move(handler),
                                                      [this](const std::string& line) {
                                                          std::lock_guard lock(m_journalLock);
                                                          m_journal.push_back(line);
                                                      },
                                                      limits);
        m_result = std::async(std::launch::async, [this] { return m_listener->run(); });
    }
    ~ListenerHarness()
    {
        if (m_result.valid())
            m_result.wait_for(kPatience);
    }

    bool isUp() const { return m_listener != nullptr; }
    int connect() const { return quaymark::testing::connectToHelperSocket(m_path); }
    // Opens the socket and its folder to every user.
    bool openToAll() const
    {
        return ::chmod(QFile::encodeName(m_folder.path()).constData(), 0711) == 0 && ::chmod(m_path.c_str(), 0777) == 0;
    }
    // Waits until the listener holds this many connections: a closed one has let its place go.
    bool waitUntilHeld(std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_listener->connectionsHeld() != count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    bool hasEnded(std::chrono::milliseconds wait) { return m_result.wait_for(wait) == std::future_status::ready; }
    int status() { return m_result.get(); }
    std::size_t connectionsHeld() const { return m_listener->connectionsHeld(); }
    std::size_t requestsWaitingForTurn() const { return m_listener->requestsWaitingForTurn(); }
    // Waits until this many requests wait for their uid's turn.
    bool waitUntilWaitingForTurn(std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_listener->requestsWaitingForTurn() != count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    std::vector<std::string> journal()
    {
        std::lock_guard lock(m_journalLock);
        return m_journal;
    }

private:
    QTemporaryDir m_folder;
    std::string m_path;
    std::unique_ptr<HelperListener> m_listener;
    std::future<int> m_result;
    std::mutex m_journalLock;
    std::vector<std::string> m_journal;
};

std::string ask(int fd, const std::string& text)
{
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
        return "<send failed>";
    struct pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1)
        return "<no reply>";
    char buffer[256];
    const ssize_t size = ::recv(fd, buffer, sizeof(buffer), 0);
    return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : "<closed>";
}

HelperRequestHandler echo()
{
    return [](std::span<const std::uint8_t> packet, const HelperConnectionView& view) {
        std::vector<std::uint8_t> reply(packet.begin(), packet.end());
        const std::string suffix = " for " + std::to_string(view.peer.uid);
        reply.insert(reply.end(), suffix.begin(), suffix.end());
        return reply;
    };
}

TEST(HelperListener, OneConnectionsRequestsRunOneAfterAnother)
{
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::mutex orderLock;
    std::vector<std::string> order;
    ListenerHarness harness([&](std::span<const std::uint8_t> packet, const HelperConnectionView&) {
        if (running.fetch_add(1) != 0)
            overlapped = true;
        std::this_thread::yield();
        {
            std::lock_guard lock(orderLock);
            order.emplace_back(packet.begin(), packet.end());
        }
        running.fetch_sub(1);
        return std::vector<std::uint8_t>(packet.begin(), packet.end());
    });
    ASSERT_TRUE(harness.isUp());
    const int client = harness.connect();
    ASSERT_GE(client, 0);
    // Three packets sent before any reply is read: they still run in turn, in order.
    for (const char* text : {"one", "two", "three"})
        ASSERT_EQ(::send(client, text, std::strlen(text), MSG_NOSIGNAL), static_cast<ssize_t>(std::strlen(text)));
    for (const char* text : {"one", "two", "three"}) {
        struct pollfd readable{client, POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 20000), 1);
        char buffer[16];
        const ssize_t size = ::recv(client, buffer, sizeof(buffer), 0);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), text);
    }
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "three"}));
    ::close(client);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    EXPECT_EQ(harness.status(), 0);
}

TEST(HelperListener, EndsOnlyWhenTheLastConnectionHasClosed)
{
    ListenerHarness harness(echo());
    ASSERT_TRUE(harness.isUp());
    const int first = harness.connect();
    const int second = harness.connect();
    EXPECT_EQ(ask(first, "a"), "a for 1000");
    EXPECT_EQ(ask(second, "b"), "b for 1000");
    ::close(first);
    // Still serving the second one.
    EXPECT_EQ(ask(second, "c"), "c for 1000");
    EXPECT_FALSE(harness.hasEnded(0ms));
    ::close(second);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    EXPECT_EQ(harness.status(), 0);
}

// A client that finds the socket in place connects: it never comes between the bind and the
// listen (where it would be refused). Neither a stale socket nor the staged name stays, and
// something other than a socket at the path is left alone.
TEST(HelperListener, TheSocketFoundInPlaceIsAlreadyListening)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("helper.sock")).toStdString();
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int refused = 0;
    for (int round = 0; round < 1000; ++round) {
        ::unlink(path.c_str());
        std::atomic<bool> stop{false};
        // Spins on the path from before it exists until a connection is made.
        std::future<int> client = std::async(std::launch::async, [&] {
            while (!stop.load()) {
                const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
                const int result = ::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address));
                const int error = errno;
                ::close(fd);
                if (result == 0)
                    return 0;
                if (error != ENOENT)
                    return error;
            }
            return -1;
        });
        auto listening = listenAt(path);
        ASSERT_TRUE(listening.has_value()) << listening.error();
        if (client.wait_for(kPatience) != std::future_status::ready)
            stop = true;
        const int error = client.get();
        if (error == ECONNREFUSED)
            ++refused;
        else {
            ASSERT_EQ(error, 0) << std::strerror(error);
        }
    }
    EXPECT_EQ(refused, 0) << "clients were refused by a socket not yet listening";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".new")));

    // A stale socket is replaced; a plain file is not.
    ASSERT_TRUE(listenAt(path).has_value());
    ::unlink(path.c_str());
    QFile plain(QString::fromStdString(path));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto onAFile = listenAt(path);
    ASSERT_FALSE(onAFile.has_value());
    EXPECT_NE(onAFile.error().find("something other than a socket"), std::string::npos) << onAFile.error();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile());
}

TEST(HelperListener, ARefusedConnectionNeverEndsTheHelper)
{
    std::atomic<int> admissions{0};
    ListenerHarness harness(echo(), [&](int) -> std::expected<HelperPeer, HelperAdmissionRefusal> {
        if (admissions.fetch_add(1) < 2)
            return std::unexpected(HelperAdmissionRefusal::otherProgram);
        return fakePeer();
    });
    ASSERT_TRUE(harness.isUp());
    for (int refused = 0; refused < 2; ++refused) {
        const int client = harness.connect();
        ASSERT_GE(client, 0);
        // Closed without a reply: the helper may close it before the request is even sent.
        const std::string answer = ask(client, "x");
        EXPECT_TRUE(answer == "<closed>" || answer == "<send failed>") << answer;
        ::close(client);
    }
    // Had a refusal ended it, nothing would answer now.
    const int admitted = harness.connect();
    EXPECT_EQ(ask(admitted, "y"), "y for 1000");
    ::close(admitted);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    const std::vector<std::string> journal = harness.journal();
    ASSERT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& line) { return line.find("refused a connection") == 0; }), 2);
}

// The last client goes away while its request still runs: the helper ends only after that
// request is done, never in the middle of it.
TEST(HelperListener, ARequestStillRunningKeepsTheHelperUntilItIsDone)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> requestDone{false};
    ListenerHarness harness([&](std::span<const std::uint8_t>, const HelperConnectionView& view) {
        entered.set_value();
        released.wait();
        requestDone = true;
        // The client is gone; a handler can see that.
        EXPECT_TRUE(view.clientHasHungUp());
        return std::vector<std::uint8_t>{'k'};
    });
    ASSERT_TRUE(harness.isUp());
    const int client = harness.connect();
    ASSERT_EQ(::send(client, "go", 2, MSG_NOSIGNAL), 2);
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
    ::close(client);
    EXPECT_FALSE(harness.hasEnded(0ms));
    release.set_value();
    ASSERT_TRUE(harness.hasEnded(kPatience));
    EXPECT_TRUE(requestDone);
}

} // namespace

namespace {

// Waits until the journal holds a line with `text`.
bool waitForLine(ListenerHarness& harness, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : harness.journal()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Whether the helper closed the connection (within the patience).
bool closedByHelper(int fd)
{
    struct pollfd readable{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1 && ::recv(fd, &byte, 1, 0) == 0;
}

std::string ownPeerText()
{
    return "uid=" + std::to_string(::geteuid()) + " pid=" + std::to_string(::getpid());
}

TEST(HelperListener, OneUidHoldsOnlyAFewConnectionsAtOnce)
{
    HelperListenerLimits limits = patientLimits();
    ListenerHarness harness(echo(), nullptr, limits);
    ASSERT_TRUE(harness.isUp());
    std::vector<int> idle;
    for (std::size_t index = 0; index < limits.maxConnectionsPerUid; ++index) {
        idle.push_back(harness.connect());
        // Admitted: it answers.
        EXPECT_EQ(ask(idle.back(), "hi"), "hi for 1000");
    }
    const int oneTooMany = harness.connect();
    EXPECT_TRUE(closedByHelper(oneTooMany));
    EXPECT_TRUE(waitForLine(harness, "refused a connection " + ownPeerText() + ": its user has 4 connections already"));
    ::close(oneTooMany);
    // One of them closes: once the helper has seen that, its place is free again.
    ::close(idle.back());
    idle.pop_back();
    ASSERT_TRUE(harness.waitUntilHeld(idle.size()));
    const int again = harness.connect();
    EXPECT_EQ(ask(again, "again"), "again for 1000");
    ::close(again);
    for (const int fd : idle)
        ::close(fd);
    ASSERT_TRUE(harness.hasEnded(kPatience));
}

// The admitted peer as the socket names it.
std::expected<HelperPeer, HelperAdmissionRefusal> peerOfSocket(int connection)
{
    struct ucred credentials{};
    socklen_t length = sizeof(credentials);
    ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length);
    HelperPeer peer;
    peer.uid = credentials.uid;
    peer.pid = credentials.pid;
    return peer;
}

// Connects as another uid: a thread of its own takes that effective uid (the raw call changes the
// calling thread alone), so the socket's peer credentials name it. Needs root.
int connectAs(const ListenerHarness& harness, uid_t uid)
{
    int fd = -1;
    std::thread([&] {
        if (::syscall(SYS_setresuid, -1, uid, -1) == 0)
            fd = harness.connect();
    }).join();
    return fd;
}

// Past the cap on all connections together, one more is closed at once, whichever user it comes
// from; once one of those served closes, the helper serves again.
TEST(HelperListener, AllConnectionsTogetherStayWithinTheirCap)
{
    const bool root = ::geteuid() == 0;
    HelperListenerLimits limits = patientLimits();
    // As root the connections come from many uids, each within its own cap; as a user they all come
    // from one, whose cap is lifted here so that only the cap on them all can refuse.
    if (!root)
        limits.maxConnectionsPerUid = limits.maxConnections + 8;
    ListenerHarness harness(echo(), peerOfSocket, limits);
    ASSERT_TRUE(harness.isUp());
    ASSERT_TRUE(!root || harness.openToAll());
    const uid_t firstUid = 70001;
    const auto uidOf = [&](std::size_t index) {
        return root ? static_cast<uid_t>(firstUid + index / limits.maxConnectionsPerUid) : ::geteuid();
    };
    const auto connectFor = [&](std::size_t index) { return root ? connectAs(harness, uidOf(index)) : harness.connect(); };
    std::vector<int> served;
    for (std::size_t index = 0; index < limits.maxConnections; ++index) {
        served.push_back(connectFor(index));
        ASSERT_GE(served.back(), 0);
        EXPECT_EQ(ask(served.back(), "hi"), "hi for " + std::to_string(uidOf(index)));
    }
    const std::size_t nextIndex = limits.maxConnections + (root ? limits.maxConnectionsPerUid - 1 : 0);
    const uid_t nextUid = uidOf(nextIndex);
    const int oneMore = connectFor(nextIndex);
    ASSERT_GE(oneMore, 0);
    if (root) {
        // From a uid that holds none yet: an idle connection of a uid holding the most makes room.
        EXPECT_EQ(ask(oneMore, "room"), "room for " + std::to_string(nextUid));
        EXPECT_TRUE(waitForLine(harness, "closed an idle connection uid=" + std::to_string(firstUid) + ": its user holds the most, and uid="
                                             + std::to_string(nextUid) + " needs a place"));
        EXPECT_TRUE(closedByHelper(served.front()));
        ::close(oneMore);
    } else {
        // All from one uid: only the cap on them all refuses it.
        EXPECT_TRUE(closedByHelper(oneMore));
        EXPECT_TRUE(waitForLine(harness, "refused a connection uid=" + std::to_string(nextUid) + " pid=" + std::to_string(::getpid()) + ": "
                                             + std::to_string(limits.maxConnections) + " are served already"));
        ::close(oneMore);
        EXPECT_EQ(harness.connectionsHeld(), limits.maxConnections);
    }

    ::close(served.front());
    served.erase(served.begin());
    ASSERT_TRUE(harness.waitUntilHeld(served.size()));
    const int again = connectFor(nextIndex);
    EXPECT_EQ(ask(again, "again"), "again for " + std::to_string(nextUid));
    ::close(again);
    for (const int fd : served)
        ::close(fd);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    EXPECT_EQ(harness.status(), 0);
}

TEST(HelperListener, AConnectionThatSendsNothingIsClosedAndTheHelperEnds)
{
    HelperListenerLimits limits;
    limits.idleTimeout = 200ms;
    ListenerHarness harness(echo(), nullptr, limits);
    ASSERT_TRUE(harness.isUp());
    // Silent from the start, and silent after a request.
    const int silent = harness.connect();
    const int quiet = harness.connect();
    EXPECT_EQ(ask(quiet, "once"), "once for 1000");
    EXPECT_TRUE(closedByHelper(silent));
    EXPECT_TRUE(closedByHelper(quiet));
    EXPECT_TRUE(waitForLine(harness, "closed a connection uid=1000 pid=4242: it sent nothing for 200 ms"));
    // Both still open on this side: the helper ends all the same.
    EXPECT_TRUE(harness.hasEnded(kPatience));
    ::close(silent);
    ::close(quiet);
}

TEST(HelperListener, WithNoConnectionAtAllTheHelperEndsAfterTheIdleTimeOut)
{
    HelperListenerLimits limits;
    limits.idleTimeout = 100ms;
    ListenerHarness harness(echo(), [](int) -> std::expected<HelperPeer, HelperAdmissionRefusal> {
        return std::unexpected(HelperAdmissionRefusal::otherProgram);
    }, limits);
    ASSERT_TRUE(harness.isUp());
    const int refused = harness.connect();
    EXPECT_TRUE(closedByHelper(refused));
    ::close(refused);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    EXPECT_EQ(harness.status(), 0);
}

// Every refusal is one line naming the peer's uid and pid and the reason.
TEST(HelperListener, EveryRefusalIsOneLineWithUidPidAndReason)
{
    std::atomic<bool> stillThePeer{true};
    ListenerHarness harness(
        echo(),
        [](int connection) -> std::expected<HelperPeer, HelperAdmissionRefusal> {
            struct ucred credentials{};
            socklen_t length = sizeof(credentials);
            ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length);
            HelperPeer peer;
            peer.uid = credentials.uid;
            peer.pid = credentials.pid;
            return peer;
        },
        patientLimits(),
        [&](const HelperPeer&, int) -> std::expected<void, HelperAdmissionRefusal> {
            if (stillThePeer)
                return {};
            return std::unexpected(HelperAdmissionRefusal::traced);
        });
    ASSERT_TRUE(harness.isUp());
    const int anchor = harness.connect();
    EXPECT_EQ(ask(anchor, "a"), "a for " + std::to_string(::geteuid()));

    const int empty = harness.connect();
    ASSERT_EQ(::send(empty, "", 0, MSG_NOSIGNAL), 0);
    EXPECT_TRUE(closedByHelper(empty));
    EXPECT_TRUE(waitForLine(harness, "record refused " + ownPeerText() + ": an empty record"));
    ::close(empty);

    stillThePeer = false;
    EXPECT_EQ(ask(anchor, "b"), "<closed>");
    EXPECT_TRUE(waitForLine(harness, "closed a connection " + ownPeerText() + ": the peer is traced by another process"));
    ::close(anchor);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    for (const std::string& line : harness.journal()) {
        if (line.find("refused") != std::string::npos || line.find("closed") != std::string::npos) {
            EXPECT_NE(line.find(ownPeerText()), std::string::npos) << line;
        }
    }
}

} // namespace

namespace {

// Each record reaches the check with the process that sent it, whether the connection's own
// process sent it (at once after connecting, before the helper accepted) or a child sharing it.
TEST(HelperListener, EachRecordNamesTheProcessThatSentIt)
{
    std::mutex lock;
    std::vector<pid_t> senders;
    ListenerHarness harness(echo(), nullptr, patientLimits(), [&](const HelperPeer&, int senderPidfd) -> std::expected<void, HelperAdmissionRefusal> {
        std::lock_guard guard(lock);
        senders.push_back(pidOfPidfd(senderPidfd).value_or(-1));
        return {};
    });
    ASSERT_TRUE(harness.isUp());
    const int connection = harness.connect();
    ASSERT_GE(connection, 0);
    EXPECT_EQ(ask(connection, "a"), "a for 1000");
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(ask(connection, "b") == "b for 1000" ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(connection);
    ASSERT_TRUE(harness.hasEnded(kPatience));
    std::lock_guard guard(lock);
    EXPECT_EQ(senders, (std::vector<pid_t>{::getpid(), child}));
}

} // namespace

namespace {

// A connection kept busy is closed all the same once its lifetime is over.
TEST(HelperListener, AConnectionLivesABoundedTimeWhateverItSends)
{
    HelperListenerLimits limits = patientLimits();
    limits.maxLifetime = 300ms;
    ListenerHarness harness(echo(), nullptr, limits);
    ASSERT_TRUE(harness.isUp());
    const int connection = harness.connect();
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (int ping = 0; std::chrono::steady_clock::now() < deadline; ++ping) {
        answer = ask(connection, "ping");
        if (answer != "ping for 1000")
            break;
        std::this_thread::sleep_for(20ms);
    }
    // Closed while it asked, or before.
    EXPECT_TRUE(answer == "<closed>" || answer == "<send failed>") << answer;
    ::close(connection);
    EXPECT_TRUE(waitForLine(harness, "closed a connection uid=1000 pid=4242: it lived its 300 ms"));
    ASSERT_TRUE(harness.hasEnded(kPatience));
}

// A uid's requests beyond its burst wait for their turn, over all its connections; a client that
// hangs up while it waits is let go.
// Uids sending on all their connections at once wait for their turns on every one; waiting so,
// they hold no place against another uid, which is served at once.
TEST(HelperListener, ConnectionsWaitingForTheirUidsTurnGiveTheirPlaceToAnotherUid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "connections of other uids need root";
    HelperListenerLimits limits = patientLimits();
    limits.maxConnections = 8;
    limits.requestBurstPerUid = 1;
    limits.requestsPerSecondPerUid = 0.001; // no new turn while the test runs
    ListenerHarness harness(echo(), peerOfSocket, limits);
    ASSERT_TRUE(harness.isUp());
    ASSERT_TRUE(harness.openToAll());
    std::vector<int> flooding;
    for (const uid_t uid : {70101u, 70102u}) {
        for (std::size_t index = 0; index < limits.maxConnectionsPerUid; ++index) {
            flooding.push_back(connectAs(harness, uid));
            ASSERT_GE(flooding.back(), 0);
        }
        // The uid's one turn is taken; every request after it waits.
        EXPECT_EQ(ask(flooding[flooding.size() - limits.maxConnectionsPerUid], "first"), "first for " + std::to_string(uid));
    }
    for (const int fd : flooding)
        ASSERT_EQ(::send(fd, "flood", 5, MSG_NOSIGNAL), 5);
    ASSERT_TRUE(harness.waitUntilWaitingForTurn(flooding.size()));
    ASSERT_EQ(harness.connectionsHeld(), limits.maxConnections);

    const int other = connectAs(harness, 70103);
    ASSERT_GE(other, 0);
    EXPECT_EQ(ask(other, "served"), "served for 70103");
    EXPECT_TRUE(waitForLine(harness, "closed a connection waiting for its user's turn uid=70101: its user holds the most, and uid=70103 needs a place"));
    // The one that gave way was closed unanswered; the others still wait.
    std::size_t closed = 0;
    for (const int fd : flooding) {
        struct pollfd readable{fd, POLLIN, 0};
        char byte = 0;
        if (::poll(&readable, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0)
            ++closed;
    }
    EXPECT_EQ(closed, 1u);
    // The closed one's thread lets its wait go once it wakes to the end.
    EXPECT_TRUE(harness.waitUntilWaitingForTurn(flooding.size() - 1)) << harness.requestsWaitingForTurn();
    ::close(other);
    for (const int fd : flooding)
        ::close(fd);
    ASSERT_TRUE(harness.hasEnded(kPatience));
}

TEST(HelperListener, AUidsRequestsBeyondItsBurstWaitForTheirTurn)
{
    HelperListenerLimits limits = patientLimits();
    limits.requestBurstPerUid = 3;
    limits.requestsPerSecondPerUid = 0.001; // no new turn while the test runs
    ListenerHarness harness(echo(), nullptr, limits);
    ASSERT_TRUE(harness.isUp());
    const int first = harness.connect();
    const int second = harness.connect();
    EXPECT_EQ(ask(first, "a"), "a for 1000");
    EXPECT_EQ(ask(second, "b"), "b for 1000");
    EXPECT_EQ(ask(first, "c"), "c for 1000");
    // The fourth waits: sent, and not answered while the first connection is open.
    ASSERT_EQ(::send(second, "d", 1, MSG_NOSIGNAL), 1);
    struct pollfd readable{second, POLLIN, 0};
    EXPECT_EQ(::poll(&readable, 1, 200), 0);
    ::close(second);
    ::close(first);
    ASSERT_TRUE(harness.hasEnded(kPatience));
}

} // namespace

namespace {

// A handler whose record "ask" waits, as the administrator's question does, in one of the places
// kept for that, until the test lets that uid's question go; any other record is echoed.
struct AdministratorQuestions {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uid_t> entered; // the uids that took a place, in order
    std::map<uid_t, int> released; // questions let go, by uid
    bool allReleased = false;

    HelperRequestHandler handler()
    {
        return [this](std::span<const std::uint8_t> packet, const HelperConnectionView& view) -> std::optional<std::vector<std::uint8_t>> {
            const std::string text(packet.begin(), packet.end());
            if (text != "ask")
                return echo()(packet, view);
            if (!view.enterAdministratorWait())
                return std::vector<std::uint8_t>{'r', 'e', 'f', 'u', 's', 'e', 'd'};
            std::unique_lock held(lock);
            const int mine = static_cast<int>(std::count(entered.begin(), entered.end(), view.peer.uid));
            entered.push_back(view.peer.uid);
            changed.notify_all();
            changed.wait_for(held, kPatience, [&] { return allReleased || released[view.peer.uid] >= mine + 1; });
            held.unlock();
            view.leaveAdministratorWait();
            return std::vector<std::uint8_t>{'a', 's', 'k', 'e', 'd'};
        };
    }
    bool waitUntilEntered(std::size_t count)
    {
        std::unique_lock held(lock);
        return changed.wait_for(held, kPatience, [&] { return entered.size() >= count; });
    }
    void release(uid_t uid)
    {
        std::lock_guard held(lock);
        ++released[uid];
        changed.notify_all();
    }
    void releaseAll()
    {
        std::lock_guard held(lock);
        allReleased = true;
        changed.notify_all();
    }
};

// A test's client sockets; a failed check leaves none open, and no question waiting, so that the
// listener ends before the harness goes.
struct QuestionClients {
    AdministratorQuestions& questions;
    std::vector<int> sockets;
    int add(int fd)
    {
        if (fd >= 0)
            sockets.push_back(fd);
        return fd;
    }
    void closeAll()
    {
        questions.releaseAll();
        for (const int fd : sockets)
            ::close(fd);
        sockets.clear();
    }
    ~QuestionClients() { closeAll(); }
};

} // namespace

// A request waiting for the administrator's answer holds none of the places connections are served
// in: with a single such place, another uid is served meanwhile.
TEST(HelperListener, ARequestWaitingForTheAdministratorHoldsNoConnectionsPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "connections of other uids need root";
    AdministratorQuestions questions;
    HelperListenerLimits limits = patientLimits();
    limits.maxConnections = 1;
    ListenerHarness harness(questions.handler(), peerOfSocket, limits);
    QuestionClients clients{questions};
    ASSERT_TRUE(harness.isUp());
    ASSERT_TRUE(harness.openToAll());
    const int waiting = clients.add(connectAs(harness, 70201));
    ASSERT_GE(waiting, 0);
    ASSERT_EQ(::send(waiting, "ask", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(questions.waitUntilEntered(1));
    const int other = clients.add(connectAs(harness, 70202));
    ASSERT_GE(other, 0);
    EXPECT_EQ(ask(other, "served"), "served for 70202");
    questions.release(70201);
    char reply[16] = {};
    EXPECT_EQ(::recv(waiting, reply, sizeof reply, 0), 5);
    EXPECT_EQ(std::string(reply), "asked");
    clients.closeAll();
    ASSERT_TRUE(harness.hasEnded(kPatience));
}

// With every place for a wait taken, another uid is not refused but waits its turn, and the uid
// whose question just ended, asking again, waits behind it: accounts that hold the places cannot
// keep another from ever being asked about.
TEST(HelperListener, WaitsForTheAdministratorGoToUidsInTurn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "connections of other uids need root";
    AdministratorQuestions questions;
    HelperListenerLimits limits = patientLimits();
    limits.maxAdministratorWaits = 1;
    limits.administratorTurnWait = kPatience;
    ListenerHarness harness(questions.handler(), peerOfSocket, limits);
    QuestionClients clients{questions};
    ASSERT_TRUE(harness.isUp());
    ASSERT_TRUE(harness.openToAll());
    const uid_t holder = 70301;
    const uid_t newcomer = 70302;
    const int first = clients.add(connectAs(harness, holder));
    const int again = clients.add(connectAs(harness, holder));
    const int other = clients.add(connectAs(harness, newcomer));
    ASSERT_GE(first, 0);
    ASSERT_GE(again, 0);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::send(first, "ask", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(questions.waitUntilEntered(1));
    ASSERT_EQ(::send(other, "ask", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(waitForLine(harness, "uid=70302 waits its turn to ask the administrator: 1 in line"));
    const auto expectAsked = [](int fd) {
        char reply[16] = {};
        EXPECT_EQ(::recv(fd, reply, sizeof reply, 0), 5) << fd;
        EXPECT_EQ(std::string(reply), "asked");
    };
    questions.release(holder);
    expectAsked(first);
    ASSERT_EQ(::send(again, "ask", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(questions.waitUntilEntered(2));
    questions.release(newcomer);
    expectAsked(other);
    ASSERT_TRUE(questions.waitUntilEntered(3));
    questions.release(holder);
    expectAsked(again);
    {
        std::lock_guard held(questions.lock);
        EXPECT_EQ(questions.entered, (std::vector<uid_t>{holder, newcomer, holder}));
    }
    clients.closeAll();
    ASSERT_TRUE(harness.hasEnded(kPatience));
}
