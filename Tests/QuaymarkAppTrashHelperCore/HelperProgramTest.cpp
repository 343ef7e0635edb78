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

using namespace quaymark;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::HelperProgramHarness;

namespace {

// polkit's authority as the helper asks it: it records each subject and answers as told.
class FakeHelperPolkit final : public QDBusVirtualObject {
public:
    struct Check {
        QString kind;
        QVariantMap subject;
        QString action;
        quint32 flags = 0;
    };
    bool authorizes = false;
    QList<Check> checks;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("CheckAuthorization") || message.arguments().size() != 5) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
            return true;
        }
        Check check;
        const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
        subject.beginStructure();
        subject >> check.kind >> check.subject;
        subject.endStructure();
        check.action = message.arguments().at(1).toString();
        check.flags = message.arguments().at(3).toUInt();
        checks.append(check);
        QDBusArgument result;
        result.beginStructure();
        result << authorizes << false;
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        connection.send(message.createReply(QVariantList{QVariant::fromValue(result)}));
        return true;
    }
};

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
        // The package manager's lists: none of them owns /opt/Foo.
        helper.makeFile("/var/lib/dpkg/info/base.list", "/usr/bin/env\n");
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable(), bus.address().toStdString())) << helper.journal();
        const auto replies = helper.askAsServedUser({trash(31, "/opt/Foo")}, [] { QCoreApplication::processEvents(); });
        ASSERT_EQ(replies.size(), 1u);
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
