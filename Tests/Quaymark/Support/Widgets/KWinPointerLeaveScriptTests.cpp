#include "Support/Widgets/KWinPointerLeaveScript.hpp"

#include "Support/PrivateBus.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using quaymark::KWinPointerLeaveScript;

bool leaveScriptTurnUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(KWinPointerLeaveScriptTest, TheScriptWatchesTheFrameAndCallsBackOnTheBusNameAlone)
{
    const QString text = QString::fromUtf8(KWinPointerLeaveScript::script(QRect(10, 20, 300, 200), QStringLiteral(":1.42"), 7));
    EXPECT_TRUE(text.contains(QStringLiteral("at.x >= 10 && at.x < 310 && at.y >= 20 && at.y < 220"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("callDBus(':1.42', '/org/quaymark/PointerLeave', 'org.quaymark.PointerLeave', 'left', 7)")))
        << text.toStdString();
    // A name that would close the quote and run code of its own goes in as letters only.
    const QString hostile =
        QString::fromUtf8(KWinPointerLeaveScript::script(QRect(0, 0, 10, 10), QStringLiteral(":1.5'); workspace.evil(); ('"), 1));
    EXPECT_EQ(hostile.count(QStringLiteral("callDBus(")), 1);
    EXPECT_TRUE(hostile.contains(QStringLiteral("callDBus(':1.5workspace.evil', "))) << hostile.toStdString();
    EXPECT_FALSE(hostile.contains(QStringLiteral("evil()")));
}

// The script's call back on the bus counts once per arming, and not at all unarmed.
TEST(KWinPointerLeaveScriptTest, TheCallBackCountsOnlyOncePerArming)
{
    quaymark::platform::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int left = 0;
    KWinPointerLeaveScript watch(bus.connect(QStringLiteral("pointer-leave-program")), folder.path(), [&] { ++left; });
    ASSERT_TRUE(watch.isReady());
    QDBusConnection kwin = bus.connect(QStringLiteral("pointer-leave-kwin"));
    const QString program = QDBusConnection(QStringLiteral("pointer-leave-program")).baseService();
    const auto callBack = [&](int arming) {
        QDBusMessage message = QDBusMessage::createMethodCall(program, QLatin1String(KWinPointerLeaveScript::objectPath),
                                                              QStringLiteral("org.quaymark.PointerLeave"), QStringLiteral("left"));
        message.setArguments({arming});
        kwin.asyncCall(message);
    };
    // The round trip's end: a second call answered means the first was handled.
    const auto settle = [&] {
        QDBusPendingCall ping = kwin.asyncCall(QDBusMessage::createMethodCall(program, QLatin1String(KWinPointerLeaveScript::objectPath),
                                                                              QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        const bool answered = leaveScriptTurnUntil([&] { return ping.isFinished(); });
        // The call back came in before the ping: its delivery stands queued ahead.
        QCoreApplication::processEvents();
        return answered;
    };
    callBack(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(left, 0) << "not armed";

    watch.arm(QRect(5, 6, 70, 80));
    QFile written(watch.scriptPath(1));
    EXPECT_TRUE(written.fileName().startsWith(folder.path()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), KWinPointerLeaveScript::script(QRect(5, 6, 70, 80), program, 1));
    callBack(1);
    EXPECT_TRUE(leaveScriptTurnUntil([&] { return left == 1; }));
    callBack(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(left, 1) << "once per arming";

    // The script of the window left before calls back late: the arming in force alone counts.
    watch.arm(QRect(5, 6, 70, 80));
    watch.arm(QRect(100, 6, 70, 80));
    callBack(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(left, 1) << "an earlier arming's call back";
    callBack(3);
    EXPECT_TRUE(leaveScriptTurnUntil([&] { return left == 2; }));

    watch.arm(QRect(5, 6, 70, 80));
    watch.disarm();
    callBack(4);
    ASSERT_TRUE(settle());
    EXPECT_EQ(left, 2) << "disarmed";
}

} // namespace
