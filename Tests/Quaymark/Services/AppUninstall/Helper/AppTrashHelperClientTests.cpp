#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperMessage.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "QuaymarkAppTrashHelperCore/HelperRecordSender.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

using namespace quaymark;

namespace {

// A helper of the test's own on a temporary socket: it accepts, reads requests and answers
// (or does not) as each test says.
class ScriptedHelper {
public:
    ScriptedHelper()
    {
        path = folder.filePath(QStringLiteral("helper.sock"));
        m_listening = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        struct sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        m_up = ::bind(m_listening, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0 && ::listen(m_listening, 8) == 0;
    }
    ~ScriptedHelper()
    {
        for (int fd : m_connections)
            ::close(fd);
        ::close(m_listening);
    }
    bool isUp() const { return m_up; }

    // The next connection the client opened (it is waiting in the backlog).
    int accept()
    {
        struct pollfd readable{m_listening, POLLIN, 0};
        if (::poll(&readable, 1, 10000) != 1)
            return -1;
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
        m_connections.push_back(fd);
        return fd;
    }
    static std::optional<AppTrashHelperRequest> read(int fd)
    {
        struct pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 10000) != 1)
            return std::nullopt;
        std::vector<std::uint8_t> packet(AppTrashHelperConstants::kMaxMessageBytes + 1);
        const ssize_t size = ::recv(fd, packet.data(), packet.size(), 0);
        if (size <= 0)
            return std::nullopt;
        auto request = decodeAppTrashHelperRequest(std::span<const std::uint8_t>(packet.data(), static_cast<std::size_t>(size)));
        return request ? std::optional<AppTrashHelperRequest>(*request) : std::nullopt;
    }
    // A record as it stands, passing a descriptor when `descriptor` is one.
    static void sendRecord(int fd, const std::vector<std::uint8_t>& record, int descriptor = -1)
    {
        ASSERT_EQ(quaymark::testing::sendRecordPassing(fd, record, descriptor), static_cast<ssize_t>(record.size()));
    }
    static void answer(int fd, const AppTrashHelperReply& reply)
    {
        const auto frame = encodeAppTrashHelperReply(reply);
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ(::send(fd, frame->data(), frame->size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame->size()));
    }

    QTemporaryDir folder;
    QString path;

private:
    int m_listening = -1;
    bool m_up = false;
    std::vector<int> m_connections;
};

// Every answer a call gave, to see that there is exactly one.
template <typename T>
struct Answers {
    std::vector<T> values;
    std::function<void(T)> sink()
    {
        return [this](T value) { values.push_back(std::move(value)); };
    }
};

class AppTrashHelperClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(helper.isUp()); }

    ScriptedHelper helper;
    ManualScheduler scheduler;
    // The scripted helper runs in the test's process, as the test's user.
    AppTrashHelperClient client{helper.path, ::geteuid(), scheduler};
};

TEST_F(AppTrashHelperClientTest, AResultCarriesTheProgramsOwnTextForItsCodeAndTheHelpersTextAsDetail)
{
    int connection = -1;
    for (int raw = 1; raw <= 9; ++raw) {
        const auto code = static_cast<AppTrashHelperErrorCode>(raw);
        SCOPED_TRACE(std::string(appTrashHelperErrorCodeName(code)));
        Answers<AppTrashHelperClientResult> answers;
        client.trashItem(QStringLiteral("/home/a/.config/Foo"), answers.sink());
        if (connection < 0)
            connection = helper.accept();
        const auto request = ScriptedHelper::read(connection);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->operation, AppTrashHelperOperation::trashItem);
        EXPECT_EQ(request->path, "/home/a/.config/Foo");
        ScriptedHelper::answer(connection, appTrashHelperFailureReply(request->id, code, "后台卸载服务拒绝删除。"));
        ASSERT_TRUE(waitUntil([&] { return !answers.values.empty(); }));
        ASSERT_EQ(answers.values.size(), 1u);
        const AppTrashHelperClientResult& result = answers.values.front();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.errorCode, code);
        EXPECT_EQ(result.message, appTrashHelperErrorText(code));
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_EQ(result.detail, QStringLiteral("后台卸载服务拒绝删除。"));
        EXPECT_FALSE(result.didTimeOut);
    }
    // One connection served them all.
    EXPECT_EQ(client.connectionsOpened(), 1);
}

TEST_F(AppTrashHelperClientTest, ASuccessfulMoveGivesWhereTheItemWent)
{
    Answers<AppTrashHelperClientResult> answers;
    client.trashItem(QStringLiteral("/home/a/.config/Foo"), answers.sink());
    const int connection = helper.accept();
    const auto request = ScriptedHelper::read(connection);
    ASSERT_TRUE(request.has_value());
    ScriptedHelper::answer(connection, {request->id, true, "/home/a/.local/share/Trash/files/Foo 2", AppTrashHelperErrorCode::none, {}});
    ASSERT_TRUE(waitUntil([&] { return !answers.values.empty(); }));
    const AppTrashHelperClientResult& result = answers.values.front();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.destinationPath, QStringLiteral("/home/a/.local/share/Trash/files/Foo 2"));
    EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::none);
    EXPECT_TRUE(result.message.isEmpty());
    // Kept while the program may ask again; closed once idle, so the helper can end.
    scheduler.advance(AppTrashHelperClient::idleConnectionLifetime - Duration(1));
    EXPECT_TRUE(client.hasConnection());
    scheduler.advance(Duration(1));
    EXPECT_FALSE(client.hasConnection());
    char byte = 0;
    EXPECT_EQ(::recv(connection, &byte, 1, 0), 0);
}

// A set's one question goes as one record naming every path, and the moves asked for next go on
// the same connection, where the helper keeps its answer; a no, a move's reply in its stead or no
// answer in time all read as no.
TEST_F(AppTrashHelperClientTest, ASetsQuestionGoesOnTheConnectionItsMovesFollowOn)
{
    struct Case {
        const char* what;
        bool ok;
        AppTrashHelperOperation operation;
        bool answered;
    };
    int connection = -1;
    for (const Case& c : {Case{"yes", true, AppTrashHelperOperation::askAboutItems, true},
                         Case{"no", false, AppTrashHelperOperation::askAboutItems, true},
                         Case{"a move's reply", true, AppTrashHelperOperation::trashItem, true},
                         Case{"no answer in time", true, AppTrashHelperOperation::askAboutItems, false}}) {
        SCOPED_TRACE(c.what);
        Answers<bool> answers;
        const int opened = client.connectionsOpened();
        client.askAboutItems({QStringLiteral("/opt/App"), QStringLiteral("/usr/local/bin/app")}, answers.sink());
        if (client.connectionsOpened() != opened)
            connection = helper.accept();
        const auto request = ScriptedHelper::read(connection);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->operation, AppTrashHelperOperation::askAboutItems);
        EXPECT_EQ(request->paths, (std::vector<std::string>{"/opt/App", "/usr/local/bin/app"}));
        if (c.answered) {
            AppTrashHelperReply reply = c.operation == AppTrashHelperOperation::trashItem
                ? AppTrashHelperReply{request->id, true, "/t/App", AppTrashHelperErrorCode::none, {}}
                : c.ok ? AppTrashHelperReply{request->id, true, {}, AppTrashHelperErrorCode::none, {}, c.operation}
                       : AppTrashHelperReply{request->id, false, {}, AppTrashHelperErrorCode::permissionDenied, "no", c.operation};
            ScriptedHelper::answer(connection, reply);
        } else {
            scheduler.advance(AppTrashHelperClient::administratorTrashItemTimeout);
        }
        ASSERT_TRUE(waitUntil([&] { return !answers.values.empty(); }));
        ASSERT_EQ(answers.values.size(), 1u);
        EXPECT_EQ(answers.values.front(), c.ok && c.answered && c.operation == AppTrashHelperOperation::askAboutItems);
        if (c.ok && c.answered && c.operation == AppTrashHelperOperation::askAboutItems) {
            // The move asked for next reaches the same connection.
            Answers<AppTrashHelperClientResult> moved;
            client.trashItem(QStringLiteral("/opt/App"), moved.sink());
            const auto move = ScriptedHelper::read(connection);
            ASSERT_TRUE(move.has_value());
            EXPECT_EQ(move->path, "/opt/App");
            ScriptedHelper::answer(connection, {move->id, true, "/t/App", AppTrashHelperErrorCode::none, {}});
            ASSERT_TRUE(waitUntil([&] { return !moved.values.empty(); }));
            EXPECT_TRUE(moved.values.front().success);
            EXPECT_EQ(client.connectionsOpened(), opened + 1);
        }
    }
}

TEST_F(AppTrashHelperClientTest, AHelperThatNeverAnswersTimesOutAfterEightSecondsAndTheNextCallConnectsAfresh)
{
    Answers<AppTrashHelperClientResult> answers;
    ASSERT_FALSE(client.homeDirectory().isEmpty());
    client.trashItem(client.homeDirectory() + QStringLiteral("/.config/Foo"), answers.sink());
    const int connection = helper.accept();
    const auto request = ScriptedHelper::read(connection);
    ASSERT_TRUE(request.has_value());
    scheduler.advance(Duration(7999));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.values.empty());
    scheduler.advance(Duration(1));
    ASSERT_EQ(answers.values.size(), 1u);
    const AppTrashHelperClientResult& result = answers.values.front();
    EXPECT_TRUE(result.didTimeOut);
    EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::io);
    EXPECT_EQ(result.message, QStringLiteral("Quaymark's uninstall helper timed out. Reopen Quaymark and try again."));
    EXPECT_FALSE(client.hasConnection());

    // The next call opens a new connection.
    Answers<bool> health;
    client.healthCheck(AppTrashHelperClient::healthCheckTimeout, health.sink());
    EXPECT_EQ(client.connectionsOpened(), 2);
    const int second = helper.accept();
    const auto check = ScriptedHelper::read(second);
    ASSERT_TRUE(check.has_value());
    ScriptedHelper::answer(second, appTrashHelperHealthReply(check->id, 1));
    ASSERT_TRUE(waitUntil([&] { return !health.values.empty(); }));
    EXPECT_EQ(health.values, std::vector<bool>{true});
}

// Outside the home the helper first asks the administrator (a password prompt that may take a
// while): the call waits for that answer as well before it gives up.
TEST_F(AppTrashHelperClientTest, AnItemOutsideTheHomeIsWaitedForWhileTheAdministratorAnswers)
{
    struct Case {
        const char* name;
        QString path;
        Duration timeout;
    };
    const QList<Case> cases{
        {"in the home", client.homeDirectory() + QStringLiteral("/.local/share/Foo"), AppTrashHelperClient::trashItemTimeout},
        {"outside it", QStringLiteral("/opt/Foo"), AppTrashHelperClient::administratorTrashItemTimeout},
        {"not a plain absolute path", QStringLiteral("/opt/../home/Foo"), AppTrashHelperClient::administratorTrashItemTimeout},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(AppTrashHelperClient::trashItemAnswerTimeout(entry.path, client.homeDirectory()), entry.timeout);
    }
    EXPECT_GE(AppTrashHelperClient::administratorTrashItemTimeout,
              AppTrashHelperClient::trashItemTimeout + std::chrono::duration_cast<Duration>(AppTrashHelperConstants::administratorAnswerTimeout));

    // The administrator answers after 30 s: the move's reply still reaches the caller.
    Answers<AppTrashHelperClientResult> answered;
    client.trashItem(QStringLiteral("/opt/Foo"), answered.sink());
    const int connection = helper.accept();
    const auto request = ScriptedHelper::read(connection);
    ASSERT_TRUE(request.has_value());
    scheduler.advance(Duration(30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered.values.empty()) << "no time-out while the administrator may still answer";
    ScriptedHelper::answer(connection, {request->id, true, "/home/a/.local/share/Trash/files/Foo", AppTrashHelperErrorCode::none, {}});
    ASSERT_TRUE(waitUntil([&] { return !answered.values.empty(); }));
    ASSERT_EQ(answered.values.size(), 1u);
    EXPECT_TRUE(answered.values.front().success);
    EXPECT_FALSE(answered.values.front().didTimeOut);

    // A helper that never answers such a move still times out, once the administrator's time is up.
    Answers<AppTrashHelperClientResult> silent;
    client.trashItem(QStringLiteral("/opt/Bar"), silent.sink());
    ASSERT_TRUE(ScriptedHelper::read(connection).has_value());
    scheduler.advance(AppTrashHelperClient::administratorTrashItemTimeout - Duration(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(silent.values.empty());
    scheduler.advance(Duration(1));
    ASSERT_EQ(silent.values.size(), 1u);
    EXPECT_TRUE(silent.values.front().didTimeOut);
}

TEST_F(AppTrashHelperClientTest, AHelperThatAnswersTwiceIsHeardOnceAndItsConnectionDropped)
{
    Answers<AppTrashHelperClientResult> answers;
    Answers<bool> health;
    client.trashItem(QStringLiteral("/home/a/.config/Foo"), answers.sink());
    client.healthCheck(AppTrashHelperClient::healthCheckTimeout, health.sink());
    const int connection = helper.accept();
    const auto request = ScriptedHelper::read(connection);
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(ScriptedHelper::read(connection).has_value());
    ScriptedHelper::answer(connection, appTrashHelperFailureReply(request->id, AppTrashHelperErrorCode::busy, "first"));
    ScriptedHelper::answer(connection, {request->id, true, "/home/a/.local/share/Trash/files/Foo", AppTrashHelperErrorCode::none, {}});
    // The second answer is for no waiting call: the connection goes, and the health check with it.
    ASSERT_TRUE(waitUntil([&] { return !health.values.empty(); }));
    scheduler.advance(AppTrashHelperClient::trashItemTimeout);
    ASSERT_EQ(answers.values.size(), 1u);
    EXPECT_EQ(answers.values.front().errorCode, AppTrashHelperErrorCode::busy);
    EXPECT_EQ(answers.values.front().detail, QStringLiteral("first"));
    EXPECT_EQ(health.values, std::vector<bool>{false});
    EXPECT_FALSE(client.hasConnection());
}

TEST_F(AppTrashHelperClientTest, AHelperThatClosesEndsEveryWaitingCallAsNoResponse)
{
    Answers<AppTrashHelperClientResult> first;
    Answers<bool> second;
    client.trashItem(QStringLiteral("/home/a/.config/Foo"), first.sink());
    client.healthCheck(AppTrashHelperClient::healthCheckTimeout, second.sink());
    const int connection = helper.accept();
    ASSERT_TRUE(ScriptedHelper::read(connection).has_value());
    ::shutdown(connection, SHUT_RDWR);
    ASSERT_TRUE(waitUntil([&] { return !first.values.empty() && !second.values.empty(); }));
    scheduler.advance(AppTrashHelperClient::trashItemTimeout);
    ASSERT_EQ(first.values.size(), 1u);
    EXPECT_EQ(first.values.front().errorCode, AppTrashHelperErrorCode::permissionDenied);
    EXPECT_FALSE(first.values.front().didTimeOut);
    EXPECT_TRUE(first.values.front().message.startsWith(QStringLiteral("Quaymark's uninstall helper didn't respond")));
    EXPECT_EQ(second.values, std::vector<bool>{false});
    EXPECT_FALSE(client.hasConnection());
}

TEST_F(AppTrashHelperClientTest, WithNoHelperEachCallSaysWhyAndTheNextTriesAgain)
{
    AppTrashHelperClient absent(helper.folder.filePath(QStringLiteral("missing.sock")), scheduler);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Answers<AppTrashHelperClientResult> answers;
        absent.trashItem(QStringLiteral("/home/a/.config/Foo"), answers.sink());
        ASSERT_EQ(answers.values.size(), 1u);
        EXPECT_EQ(answers.values.front().errorCode, AppTrashHelperErrorCode::permissionDenied);
        EXPECT_EQ(answers.values.front().message,
                  QStringLiteral("Quaymark's uninstall helper didn't respond：") + QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
    EXPECT_EQ(absent.connectionsOpened(), 0);
    EXPECT_FALSE(absent.hasConnection());
}

TEST_F(AppTrashHelperClientTest, AHealthCheckGivesUpAfterItsTimeOutAndDropsTheConnection)
{
    Answers<bool> answers;
    client.healthCheck(AppTrashHelperClient::healthCheckTimeout, answers.sink());
    const int connection = helper.accept();
    ASSERT_TRUE(ScriptedHelper::read(connection).has_value());
    scheduler.advance(Duration(1499));
    EXPECT_TRUE(answers.values.empty());
    scheduler.advance(Duration(1));
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    EXPECT_FALSE(client.hasConnection());
}

TEST_F(AppTrashHelperClientTest, RepliesFindTheirOwnCallsInAnyOrderAndAnUnreadableOneEndsTheRest)
{
    Answers<AppTrashHelperClientResult> a;
    Answers<AppTrashHelperClientResult> b;
    Answers<AppTrashHelperClientResult> c;
    client.trashItem(QStringLiteral("/home/a/.config/A"), a.sink());
    client.trashItem(QStringLiteral("/home/a/.config/B"), b.sink());
    client.trashItem(QStringLiteral("/home/a/.config/C"), c.sink());
    const int connection = helper.accept();
    const auto first = ScriptedHelper::read(connection);
    const auto second = ScriptedHelper::read(connection);
    ASSERT_TRUE(ScriptedHelper::read(connection).has_value());
    ASSERT_TRUE(first && second);
    ScriptedHelper::answer(connection, {second->id, true, "/t/B", AppTrashHelperErrorCode::none, {}});
    ScriptedHelper::answer(connection, {first->id, true, "/t/A", AppTrashHelperErrorCode::none, {}});
    ASSERT_TRUE(waitUntil([&] { return !a.values.empty() && !b.values.empty(); }));
    EXPECT_EQ(a.values.front().destinationPath, QStringLiteral("/t/A"));
    EXPECT_EQ(b.values.front().destinationPath, QStringLiteral("/t/B"));
    // A packet that is no reply frame: the third call ends, the connection goes.
    const char garbage[] = "not a frame";
    ASSERT_GT(::send(connection, garbage, sizeof(garbage), MSG_NOSIGNAL), 0);
    ASSERT_TRUE(waitUntil([&] { return !c.values.empty(); }));
    EXPECT_EQ(c.values.front().errorCode, AppTrashHelperErrorCode::io);
    EXPECT_FALSE(c.values.front().success);
    EXPECT_FALSE(client.hasConnection());
}

TEST(AppTrashHelperGate, LetsOnlyTheFirstEventAnswer)
{
    std::vector<int> answered;
    AppTrashHelperGate<int> gate([&](int value) { answered.push_back(value); });
    EXPECT_FALSE(gate.didFinish());
    EXPECT_TRUE(gate.finish(1));
    EXPECT_FALSE(gate.finish(2));
    EXPECT_FALSE(gate.finish(3));
    EXPECT_TRUE(gate.didFinish());
    EXPECT_EQ(answered, std::vector<int>{1});
}

TEST_F(AppTrashHelperClientTest, TheCoroutineFormsAnswerAsTheCallbacksDo)
{
    AppTrashHelperClient absent(helper.folder.filePath(QStringLiteral("missing.sock")), scheduler);
    const AppTrashHelperClientResult result = QCoro::waitFor(absent.trashItem(QStringLiteral("/home/a/.config/Foo")));
    EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::permissionDenied);
    EXPECT_FALSE(QCoro::waitFor(absent.healthCheck()));
}

} // namespace

namespace {

using ReplyBytes = std::vector<std::uint8_t>;

ReplyBytes encodedReply(const AppTrashHelperReply& reply)
{
    return encodeAppTrashHelperReply(reply).value();
}

// A bad reply to the request of `id`.
struct BadReply {
    std::string name;
    std::function<ReplyBytes(std::uint64_t id)> record;
    bool passDescriptor = false;
};

AppTrashHelperReply movedReply(std::uint64_t id)
{
    return {id, true, "/home/a/.local/share/Trash/files/Foo", AppTrashHelperErrorCode::none, {}};
}

template <typename Change>
std::function<ReplyBytes(std::uint64_t)> altered(Change change)
{
    return [change](std::uint64_t id) {
        ReplyBytes bytes = encodedReply(movedReply(id));
        change(bytes);
        return bytes;
    };
}

} // namespace

TEST_F(AppTrashHelperClientTest, EachBadReplyEndsItsCallOnceAsIoDropsTheConnectionAndTheNextCallReconnects)
{
    const std::vector<BadReply> rows = {
        {"8 KiB + 1", altered([](ReplyBytes& b) { b.resize(AppTrashHelperConstants::kMaxMessageBytes + 1, 'x'); })},
        {"64 KiB", altered([](ReplyBytes& b) { b.resize(64 * 1024, 'x'); })},
        {"a valid reply passing a descriptor", [](std::uint64_t id) { return encodedReply(movedReply(id)); }, true},
        {"short", altered([](ReplyBytes& b) { b.resize(10); })},
        {"wrong magic", altered([](ReplyBytes& b) { b[1] ^= 0x20; })},
        {"wrong version", altered([](ReplyBytes& b) { b[4] = 7; })},
        {"unknown kind", altered([](ReplyBytes& b) { b[6] = 0x83; })},
        {"trailing bytes", altered([](ReplyBytes& b) { b.push_back(0); })},
        {"ok with a code", altered([](ReplyBytes& b) { b[17] = 3; })},
        {"length past the end", altered([](ReplyBytes& b) { b.resize(b.size() - 2); })},
        {"another request's id", [](std::uint64_t id) { return encodedReply(movedReply(id + 1000)); }},
        {"the other call's reply", [](std::uint64_t id) { return encodedReply(appTrashHelperHealthReply(id, 1)); }},
        {"failure without a code", [](std::uint64_t id) {
             ReplyBytes b = encodedReply(appTrashHelperFailureReply(id, AppTrashHelperErrorCode::busy, "x"));
             b[17] = 0;
             return b;
         }},
        {"message not UTF-8", [](std::uint64_t id) {
             ReplyBytes b = encodedReply(appTrashHelperFailureReply(id, AppTrashHelperErrorCode::busy, "x"));
             b.back() = 0xFF;
             return b;
         }},
        {"a NUL in the message", [](std::uint64_t id) {
             ReplyBytes b = encodedReply(appTrashHelperFailureReply(id, AppTrashHelperErrorCode::busy, "x"));
             b.back() = 0;
             return b;
         }},
    };
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].name);
        Answers<AppTrashHelperClientResult> answers;
        client.trashItem(QStringLiteral("/home/a/.config/Foo"), answers.sink());
        // Each call after a dropped connection opens a new one.
        EXPECT_EQ(client.connectionsOpened(), static_cast<int>(index) + 1);
        const int connection = helper.accept();
        ASSERT_GE(connection, 0);
        const auto request = ScriptedHelper::read(connection);
        ASSERT_TRUE(request.has_value());
        ScriptedHelper::sendRecord(connection, rows[index].record(request->id), rows[index].passDescriptor ? pipeEnds[1] : -1);
        ASSERT_TRUE(waitUntil([&] { return !answers.values.empty(); }));
        scheduler.advance(AppTrashHelperClient::trashItemTimeout);
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.values.size(), 1u);
        EXPECT_FALSE(answers.values.front().success);
        EXPECT_EQ(answers.values.front().errorCode, AppTrashHelperErrorCode::io);
        EXPECT_FALSE(answers.values.front().didTimeOut);
        EXPECT_FALSE(client.hasConnection());
        char byte = 0;
        EXPECT_EQ(::recv(connection, &byte, 1, 0), 0);
    }
    // The client kept none of the descriptors passed: the pipe's write end is closed everywhere.
    ::close(pipeEnds[1]);
    struct pollfd hungUp{pipeEnds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&hungUp, 1, 10000), 1);
    EXPECT_NE(hungUp.revents & POLLHUP, 0);
    ::close(pipeEnds[0]);
    // And after all that a sound reply is heard again.
    Answers<bool> health;
    client.healthCheck(AppTrashHelperClient::healthCheckTimeout, health.sink());
    const int connection = helper.accept();
    const auto check = ScriptedHelper::read(connection);
    ASSERT_TRUE(check.has_value());
    ScriptedHelper::answer(connection, appTrashHelperHealthReply(check->id, 1));
    ASSERT_TRUE(waitUntil([&] { return !health.values.empty(); }));
    EXPECT_EQ(health.values, std::vector<bool>{true});
}

TEST_F(AppTrashHelperClientTest, AHealthCheckIsHealthyOnlyForVersionOne)
{
    for (const std::int64_t version : {std::int64_t{1}, std::int64_t{0}, std::int64_t{2}, std::int64_t{-1}}) {
        SCOPED_TRACE(version);
        Answers<bool> health;
        client.healthCheck(AppTrashHelperClient::healthCheckTimeout, health.sink());
        const int connection = helper.accept();
        const auto check = ScriptedHelper::read(connection);
        ASSERT_TRUE(check.has_value());
        ScriptedHelper::answer(connection, appTrashHelperHealthReply(check->id, version));
        ASSERT_TRUE(waitUntil([&] { return !health.values.empty(); }));
        EXPECT_EQ(health.values, std::vector<bool>{version == 1});
        // A sound reply keeps the connection; once idle it goes, so each check has its own.
        EXPECT_TRUE(client.hasConnection());
        scheduler.advance(AppTrashHelperClient::idleConnectionLifetime);
        EXPECT_FALSE(client.hasConnection());
    }
}

namespace {

// A helper of another user than root, in a child process: run by root, the child binds the socket,
// becomes "nobody" and only then listens (the peer's credentials are the listener's at listen());
// run by anyone else, the child is that user. It answers the first request of each connection with
// a healthy reply to id 1 and reports, per connection, how many records it received.
class OtherUserHelper {
public:
    OtherUserHelper()
    {
        uid = ::geteuid() == 0 ? 65534 : ::geteuid();
        path = folder.filePath(QStringLiteral("helper.sock"));
        const std::vector<std::uint8_t> reply = encodeAppTrashHelperReply(appTrashHelperHealthReply(1, 1)).value();
        const int listening = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        struct sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        int ready[2] = {-1, -1};
        if (listening < 0 || ::bind(listening, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0
            || ::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(m_reports, O_CLOEXEC) != 0)
            return;
        const bool root = ::geteuid() == 0;
        const uid_t served = uid;
        m_child = ::fork();
        if (m_child == 0) {
            // Only system calls from here on: this is a fork of a program with threads.
            if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(served, served, served) != 0 || ::setresuid(served, served, served) != 0))
                ::_exit(3);
            if (::listen(listening, 8) != 0 || ::write(ready[1], "1", 1) != 1)
                ::_exit(4);
            std::uint8_t packet[AppTrashHelperConstants::kMaxMessageBytes + 1];
            for (;;) {
                const int fd = ::accept(listening, nullptr, nullptr);
                if (fd < 0)
                    ::_exit(5);
                std::uint8_t received = 0;
                while (::recv(fd, packet, sizeof(packet), 0) > 0) {
                    if (received++ == 0)
                        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
                ::close(fd);
                if (::write(m_reports[1], &received, 1) != 1)
                    ::_exit(6);
            }
        }
        ::close(listening);
        ::close(ready[1]);
        ::close(m_reports[1]);
        m_reports[1] = -1;
        struct pollfd readable{ready[0], POLLIN, 0};
        char byte = 0;
        m_up = m_child > 0 && ::poll(&readable, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherUserHelper()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        ::close(m_reports[0]);
    }
    bool isUp() const { return m_up; }

    // How many records the next connection that ended had received; none within the deadline.
    std::optional<int> nextReport()
    {
        struct pollfd readable{m_reports[0], POLLIN, 0};
        std::uint8_t count = 0;
        if (::poll(&readable, 1, 10000) != 1 || ::read(m_reports[0], &count, 1) != 1)
            return std::nullopt;
        return count;
    }

    QTemporaryDir folder;
    QString path;
    uid_t uid = 0;

private:
    pid_t m_child = -1;
    int m_reports[2] = {-1, -1};
    bool m_up = false;
};

TEST(AppTrashHelperClientPeer, AnAnswererThatIsNotRootIsRefusedBeforeAnyRequestReachesIt)
{
    OtherUserHelper other;
    ASSERT_TRUE(other.isUp());
    ASSERT_NE(other.uid, 0u);
    ManualScheduler scheduler;
    AppTrashHelperClient program(other.path, scheduler);
    EXPECT_EQ(program.trustedPeerUid(), 0u);

    Answers<AppTrashHelperClientResult> moved;
    program.trashItem(QStringLiteral("/home/a/.config/Foo"), moved.sink());
    ASSERT_EQ(moved.values.size(), 1u);
    const AppTrashHelperClientResult& refused = moved.values.front();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.errorCode, AppTrashHelperErrorCode::permissionDenied);
    EXPECT_EQ(refused.message, QStringLiteral("The program answering as Quaymark's uninstall helper doesn't run as root, so Quaymark didn't use it."));
    EXPECT_TRUE(refused.isConnectionFailure);
    EXPECT_FALSE(refused.didTimeOut);
    EXPECT_EQ(other.nextReport(), 0);

    Answers<bool> health;
    program.healthCheck(AppTrashHelperClient::healthCheckTimeout, health.sink());
    EXPECT_EQ(health.values, std::vector<bool>{false});
    EXPECT_EQ(other.nextReport(), 0);
    EXPECT_EQ(program.connectionsOpened(), 0);
    EXPECT_FALSE(program.hasConnection());

    // The same answerer, trusted as its own user, is heard: the refusal was for its user alone.
    AppTrashHelperClient trusting(other.path, other.uid, scheduler);
    Answers<bool> heard;
    trusting.healthCheck(AppTrashHelperClient::healthCheckTimeout, heard.sink());
    ASSERT_TRUE(waitUntil([&] { return !heard.values.empty(); }));
    EXPECT_EQ(heard.values, std::vector<bool>{true});
    EXPECT_EQ(trusting.connectionsOpened(), 1);
}

} // namespace
