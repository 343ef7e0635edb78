#include "Freedesktop/Session/LogindSessionCommands.hpp"

#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

using namespace quaymark::platform;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::processEventsUntil;

namespace {

const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_34");

// logind's Manager and one Session: records every call (object, member, arguments); a member in
// `held` gets no answer until the test gives one (or never), a member in `refused` an error.
class FakeLogin1 final : public QDBusVirtualObject {
public:
    struct Call {
        QString path;
        QString member;
        QVariantList arguments;
        bool interactive = false;
    };
    QList<Call> calls;
    QStringList held;
    QMap<QString, QString> refused; // member -> error name
    bool hasSessionForPID = true;
    QList<QDBusMessage> waiting;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        calls.append({message.path(), message.member(), message.arguments(), message.isInteractiveAuthorizationAllowed()});
        if (held.contains(message.member())) {
            message.setDelayedReply(true);
            waiting.append(message);
            return true;
        }
        if (refused.contains(message.member()))
            return connection.send(message.createErrorReply(refused.value(message.member()), QStringLiteral("Not allowed here.")));
        if (message.member() == QLatin1String("GetSessionByPID") && !hasSessionForPID)
            return connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"), QStringLiteral("PID does not belong to any session")));
        if (message.member() == QLatin1String("GetSessionByPID") || message.member() == QLatin1String("GetSession"))
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
        return connection.send(message.createReply());
    }
    QStringList members() const
    {
        QStringList names;
        for (const Call& call : calls)
            names << call.member;
        return names;
    }
};

class LogindSessionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        server = bus.connect(QStringLiteral("login1-server"));
        client = bus.connect(QStringLiteral("login1-client"));
        ASSERT_TRUE(server.registerVirtualObject(managerPath, &login1, QDBusConnection::SubPath));
        ASSERT_TRUE(server.registerService(LogindSessionCommands::logindService));
    }

    // A started command whose answer the test collects when it comes.
    struct Running {
        std::optional<std::optional<SessionCommandFailure>> result;
    };
    static QCoro::Task<void> start(LogindSessionCommands& commands, SessionCommand command, Running& running)
    {
        running.result = co_await commands.run(command);
    }
    std::optional<SessionCommandFailure> run(LogindSessionCommands& commands, SessionCommand command)
    {
        return QCoro::waitFor(commands.run(command));
    }

    FakeLogin1 login1; // gone after the connection that serves it
    PrivateBus bus;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
};

TEST_F(LogindSessionCommandsTest, EachCommandCallsItsLogindMethodOnce)
{
    struct Case {
        SessionCommand command;
        QStringList members;
        QString lastPath;
        QVariantList lastArguments;
        bool interactive;
    };
    const quint32 pid = 4242;
    const Case cases[] = {
        {SessionCommand::sleep, {QStringLiteral("Suspend")}, managerPath, {true}, true},
        {SessionCommand::restart, {QStringLiteral("Reboot")}, managerPath, {true}, true},
        {SessionCommand::shutDown, {QStringLiteral("PowerOff")}, managerPath, {true}, true},
        {SessionCommand::lockScreen, {QStringLiteral("GetSessionByPID"), QStringLiteral("Lock")}, sessionPath, {}, false},
    };
    LogindSessionCommands commands(client, pid);
    for (const Case& c : cases) {
        login1.calls.clear();
        const auto failure = run(commands, c.command);
        EXPECT_FALSE(failure) << c.members.join(',').toStdString() << ": " << (failure ? failure->message.toStdString() : "");
        ASSERT_EQ(login1.members(), c.members);
        EXPECT_EQ(login1.calls.last().path, c.lastPath);
        EXPECT_EQ(login1.calls.last().arguments, c.lastArguments) << c.members.last().toStdString();
        EXPECT_EQ(login1.calls.last().interactive, c.interactive) << c.members.last().toStdString();
        if (c.command == SessionCommand::lockScreen) {
            EXPECT_EQ(login1.calls.first().arguments, QVariantList{pid}) << "the session of the caller's own process";
        }
    }
}

TEST_F(LogindSessionCommandsTest, AProcessOutsideASessionLocksTheUsersOwnSession)
{
    login1.hasSessionForPID = false;
    LogindSessionCommands commands(client, 4242);
    EXPECT_FALSE(run(commands, SessionCommand::lockScreen));
    const QStringList expected{QStringLiteral("GetSessionByPID"), QStringLiteral("GetSession"), QStringLiteral("Lock")};
    ASSERT_EQ(login1.members(), expected);
    EXPECT_EQ(login1.calls[1].arguments, QVariantList{QStringLiteral("auto")});
    EXPECT_EQ(login1.calls[2].path, sessionPath);
}

TEST_F(LogindSessionCommandsTest, RefusalsAndMissingServicesAreReportedAsFailures)
{
    struct Case {
        const char* what;
        QString refusedMember;
        QString errorName;
        SessionCommand command;
        SessionCommandFailure::Kind kind;
    };
    const Case cases[] = {
        {"polkit says no", QStringLiteral("PowerOff"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), SessionCommand::shutDown,
         SessionCommandFailure::Kind::failed},
        {"sleep is not supported", QStringLiteral("Suspend"), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"), SessionCommand::sleep,
         SessionCommandFailure::Kind::failed},
        {"the session refuses the lock", QStringLiteral("Lock"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
         SessionCommand::lockScreen, SessionCommandFailure::Kind::failed},
        {"an old logind without the method", QStringLiteral("Reboot"), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
         SessionCommand::restart, SessionCommandFailure::Kind::notStarted},
    };
    LogindSessionCommands commands(client, 1);
    for (const Case& c : cases) {
        login1.refused = {{c.refusedMember, c.errorName}};
        const auto failure = run(commands, c.command);
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(failure->kind, c.kind) << c.what;
        EXPECT_EQ(failure->message, QStringLiteral("Not allowed here.")) << c.what;
    }

    // Nobody owns the name: nothing took the command.
    server.unregisterService(LogindSessionCommands::logindService);
    const auto absent = run(commands, SessionCommand::sleep);
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->kind, SessionCommandFailure::Kind::notStarted);
    LogindSessionCommands unconnected(QDBusConnection(QString()), 1);
    const auto noBus = run(unconnected, SessionCommand::restart);
    ASSERT_TRUE(noBus);
    EXPECT_EQ(noBus->kind, SessionCommandFailure::Kind::notStarted);
}

TEST_F(LogindSessionCommandsTest, AHungCallTimesOutAndFreesTheTurn)
{
    login1.held = {QStringLiteral("Suspend"), QStringLiteral("Lock")};
    LogindSessionCommands commands(client, 1, {std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    for (const SessionCommand command : {SessionCommand::sleep, SessionCommand::lockScreen}) {
        Running running;
        QCoro::Task<void> task = start(commands, command, running);
        ASSERT_TRUE(processEventsUntil([&] { return !login1.waiting.isEmpty(); }));
        // logind answers long after the call's own time-out (and well before the bus's default
        // one): by then the command must have given up.
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [&] {
            if (!login1.waiting.isEmpty())
                (void)server.send(login1.waiting.takeFirst().createReply());
        });
        late.start(10'000);
        ASSERT_TRUE(processEventsUntil([&] { return running.result.has_value(); }, 60'000));
        const std::optional<SessionCommandFailure>& failure = *running.result;
        ASSERT_TRUE(failure) << "the late answer came first";
        EXPECT_EQ(failure->kind, SessionCommandFailure::Kind::failed);
        EXPECT_FALSE(failure->message.isEmpty());
        login1.waiting.clear();
    }
    // The next command is not stuck behind the hung ones.
    EXPECT_FALSE(run(commands, SessionCommand::restart));
    EXPECT_EQ(login1.members().last(), QStringLiteral("Reboot"));
}

TEST_F(LogindSessionCommandsTest, TwoCommandsAtOnceRunOneAfterTheOther)
{
    login1.held = {QStringLiteral("Suspend")};
    LogindSessionCommands commands(client, 1);
    Running first;
    Running second;
    QCoro::Task<void> firstTask = start(commands, SessionCommand::sleep, first);
    QCoro::Task<void> secondTask = start(commands, SessionCommand::shutDown, second);
    ASSERT_TRUE(processEventsUntil([&] { return login1.waiting.size() == 1; }));
    // While Suspend has no answer, PowerOff is not sent.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(login1.members(), QStringList{QStringLiteral("Suspend")});
    EXPECT_FALSE(first.result);
    EXPECT_FALSE(second.result);

    ASSERT_TRUE(server.send(login1.waiting.takeFirst().createReply()));
    ASSERT_TRUE(processEventsUntil([&] { return first.result && second.result; }));
    EXPECT_FALSE(*first.result);
    EXPECT_FALSE(*second.result);
    EXPECT_EQ(login1.members(), (QStringList{QStringLiteral("Suspend"), QStringLiteral("PowerOff")}));
}

TEST_F(LogindSessionCommandsTest, CommandsWaitingBeyondTheBoundAreRefused)
{
    login1.held = {QStringLiteral("Suspend")};
    LogindSessionCommands commands(client, 1, {std::chrono::milliseconds(60'000), std::chrono::milliseconds(5'000)});
    std::vector<Running> runs(LogindSessionCommands::kMaxWaiting + 2);
    std::vector<QCoro::Task<void>> tasks;
    for (Running& running : runs)
        tasks.push_back(start(commands, SessionCommand::sleep, running));
    ASSERT_TRUE(processEventsUntil([&] { return runs.back().result.has_value(); }));
    ASSERT_TRUE(*runs.back().result) << "one running and four waiting: the sixth is refused";
    EXPECT_EQ((*runs.back().result)->kind, SessionCommandFailure::Kind::failed);
    for (int i = 0; i + 1 < int(runs.size()); ++i)
        EXPECT_FALSE(runs[i].result) << i;

    // Answering each lets the next one through, in order.
    for (int answered = 0; answered <= LogindSessionCommands::kMaxWaiting; ++answered) {
        ASSERT_TRUE(processEventsUntil([&] { return !login1.waiting.isEmpty(); })) << answered;
        ASSERT_TRUE(server.send(login1.waiting.takeFirst().createReply()));
        ASSERT_TRUE(processEventsUntil([&] { return runs[answered].result.has_value(); })) << answered;
        EXPECT_FALSE(*runs[answered].result);
    }
    EXPECT_EQ(login1.members().size(), LogindSessionCommands::kMaxWaiting + 1);
}

} // namespace
