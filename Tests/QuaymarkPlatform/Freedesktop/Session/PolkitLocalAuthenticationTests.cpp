#include "Freedesktop/Session/PolkitLocalAuthentication.hpp"

#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

using namespace quaymark::platform;
using quaymark::platform::testing::PrivateBus;

namespace {

// polkit's Authority as polkitd answers CheckAuthorization: an unknown action is an error; a
// registered one asks for the owner's password (a challenge without interaction, the scripted
// answer with it).
class FakePolkitAuthority final : public QDBusVirtualObject {
public:
    struct Call {
        QString subjectKind;
        QVariantMap subject;
        QString action;
        QMap<QString, QString> details;
        quint32 flags = 0;
        QString cancellationID;
    };

    QStringList registeredActions{PolkitLocalAuthentication::appLockActionID};
    bool challenges = true;   // the rule asks for a password (auth_self); false: it says no
    bool ownerAnswers = true; // what the user does at the prompt
    QList<Call> calls;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("CheckAuthorization") || message.arguments().size() != 5) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
            return true;
        }
        const QList<QVariant> arguments = message.arguments();
        Call call;
        const QDBusArgument subject = arguments.at(0).value<QDBusArgument>();
        subject.beginStructure();
        subject >> call.subjectKind >> call.subject;
        subject.endStructure();
        call.action = arguments.at(1).toString();
        arguments.at(2).value<QDBusArgument>() >> call.details;
        call.flags = arguments.at(3).toUInt();
        call.cancellationID = arguments.at(4).toString();
        calls.append(call);
        if (!registeredActions.contains(call.action)) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
                                                     QStringLiteral("Action %1 is not registered").arg(call.action)));
            return true;
        }
        const bool interactive = call.flags & PolkitLocalAuthentication::kAllowUserInteraction;
        QDBusArgument result;
        result.beginStructure();
        result << (interactive && challenges && ownerAnswers) << (!interactive && challenges);
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        connection.send(message.createReply(QVariantList{QVariant::fromValue(result)}));
        return true;
    }
};

class PolkitLocalAuthenticationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "dbus-daemon is not installed";
        server = bus.connect(QStringLiteral("polkit-test-server"));
        client = bus.connect(QStringLiteral("polkit-test-client"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(client.isConnected());
    }

    void offerAuthority()
    {
        ASSERT_TRUE(server.registerVirtualObject(PolkitLocalAuthentication::objectPath, &authority));
        ASSERT_TRUE(server.registerService(PolkitLocalAuthentication::service));
        offered = true;
    }

    PolkitLocalAuthentication authentication() const
    {
        return PolkitLocalAuthentication(client, PolkitLocalAuthentication::appLockActionID, subject);
    }

    FakePolkitAuthority authority; // gone after the connection that serves it
    PrivateBus bus;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    bool offered = false;
    PolkitLocalAuthentication::Subject subject{4242, 987654321ULL, 1000};
};

TEST_F(PolkitLocalAuthenticationTest, AsksPolkitAboutThisProcessForTheAppLockAction)
{
    ASSERT_NO_FATAL_FAILURE(offerAuthority());
    PolkitLocalAuthentication polkit = authentication();
    EXPECT_TRUE(QCoro::waitFor(polkit.canEvaluateOwnerAuth()).has_value());
    EXPECT_TRUE(QCoro::waitFor(polkit.evaluate(QStringLiteral("unlock \"Editor\""))));

    ASSERT_EQ(authority.calls.size(), 2);
    for (const FakePolkitAuthority::Call& call : authority.calls) {
        EXPECT_EQ(call.subjectKind, QStringLiteral("unix-process"));
        EXPECT_EQ(call.subject.value(QStringLiteral("pid")).toUInt(), 4242u);
        EXPECT_EQ(call.subject.value(QStringLiteral("start-time")).toULongLong(), 987654321ULL);
        EXPECT_EQ(call.subject.value(QStringLiteral("uid")).toInt(), 1000);
        EXPECT_EQ(call.action, QStringLiteral("org.quaymark.app-lock.unlock"));
        // An unprivileged caller may send no details: polkit would refuse the check.
        EXPECT_TRUE(call.details.isEmpty());
    }
    // The availability check never prompts; the evaluation lets the agent ask.
    EXPECT_EQ(authority.calls.at(0).flags, 0u);
    EXPECT_EQ(authority.calls.at(1).flags, PolkitLocalAuthentication::kAllowUserInteraction);
    EXPECT_NE(authority.calls.at(0).cancellationID, authority.calls.at(1).cancellationID);
}

TEST_F(PolkitLocalAuthenticationTest, ARefusedOrFailedPromptIsNoProof)
{
    ASSERT_NO_FATAL_FAILURE(offerAuthority());
    PolkitLocalAuthentication polkit = authentication();
    authority.ownerAnswers = false;
    EXPECT_FALSE(QCoro::waitFor(polkit.evaluate(QStringLiteral("reason"))));
    authority.registeredActions.clear();
    EXPECT_FALSE(QCoro::waitFor(polkit.evaluate(QStringLiteral("reason"))));
}

TEST_F(PolkitLocalAuthenticationTest, WithoutPolkitTheActionOrAPasswordRuleTheOwnerCannotBeAsked)
{
    struct Case {
        const char* what;
        bool offered;
        bool registered;
        bool challenges;
        const char* error;
    };
    const Case cases[] = {
        {"no polkit on the bus", false, true, true, "org.freedesktop.PolicyKit1"},
        {"the policy is not installed", true, false, true, "is not registered"},
        {"the rule says no", true, true, false, "does not let this session authenticate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        authority.registeredActions = c.registered ? QStringList{PolkitLocalAuthentication::appLockActionID} : QStringList{};
        authority.challenges = c.challenges;
        if (c.offered && !offered) {
            ASSERT_NO_FATAL_FAILURE(offerAuthority());
        }
        PolkitLocalAuthentication polkit = authentication();
        const auto available = QCoro::waitFor(polkit.canEvaluateOwnerAuth());
        ASSERT_FALSE(available.has_value());
        EXPECT_TRUE(available.error().contains(QString::fromLatin1(c.error))) << qPrintable(available.error());
        EXPECT_FALSE(QCoro::waitFor(polkit.evaluate(QStringLiteral("reason"))));
    }

    PolkitLocalAuthentication noBus(QDBusConnection(QStringLiteral("polkit-test-no-bus")));
    const auto available = QCoro::waitFor(noBus.canEvaluateOwnerAuth());
    ASSERT_FALSE(available.has_value());
    EXPECT_EQ(available.error(), QStringLiteral("no system bus"));
}

} // namespace
