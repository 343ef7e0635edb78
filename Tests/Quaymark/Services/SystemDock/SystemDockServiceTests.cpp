// The system Dock service over the real preference tool: hide, restore, restart handoff, failures,
// and the watchdog restoring after its program was killed.
#include "SystemDockTools.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <csignal>

namespace quaymark::system_dock_tests {

using platform::PreferenceValue;

class SystemDockServiceTest : public ::testing::Test {
protected:
    SystemDockServiceTest() : runtime(tools.base() + QStringLiteral("/runtime.json")) {}

    // The user's own Dock: auto-hide off, a delay of 0.5, no time modifier.
    void setUserDock()
    {
        tools.setDock("autohide", PreferenceValue::boolean(false));
        tools.setDock("autohide-delay", PreferenceValue::real(0.5));
    }
    void expectUserDock() const
    {
        EXPECT_EQ(tools.dock("autohide"), PreferenceValue::boolean(false));
        EXPECT_EQ(tools.dock("autohide-delay"), PreferenceValue::real(0.5));
        EXPECT_FALSE(tools.dock("autohide-time-modifier").has_value());
    }
    void waitForNoWatchdog() const
    {
        ASSERT_TRUE(SystemDockTools::eventually([this] { return tools.runningWatchdogs() == 0; }));
    }

    SystemDockTools tools;
    QuaymarkRuntimeStore runtime;
};

TEST_F(SystemDockServiceTest, HidingTwiceKeepsTheFirstBackupAndRestoringGivesTheUsersValuesBack)
{
    setUserDock();
    SystemDockService service(tools.environment(&runtime));
    ASSERT_TRUE(service.disableSystemDock());
    EXPECT_TRUE(tools.dockIsHidden());
    EXPECT_TRUE(service.isWatching());
    EXPECT_EQ(tools.runningWatchdogs(), 1);
    const DockSettingsBackup expected{false, 0.5, std::nullopt};
    EXPECT_EQ(service.loadBackup(), expected);

    ASSERT_TRUE(service.disableSystemDock());
    EXPECT_EQ(service.loadBackup(), expected) << "not replaced by the hiding values";
    EXPECT_EQ(tools.runningWatchdogs(), 1) << "no second watchdog";
    EXPECT_EQ(tools.restarts(), 2);

    ASSERT_TRUE(service.restoreSystemDock());
    expectUserDock();
    EXPECT_FALSE(runtime.data(SystemDockService::backupKey).has_value());
    EXPECT_FALSE(service.isWatching());
    EXPECT_EQ(tools.restarts(), 3);
    waitForNoWatchdog();
    // The watchdog was told: it restored nothing itself.
    EXPECT_EQ(tools.restarts(), 3);
}

TEST_F(SystemDockServiceTest, ARestoreThatCannotWriteKeepsTheDebtAndTheWatchdogPaysItAtQuit)
{
    setUserDock();
    SystemDockService service(tools.environment(&runtime));
    ASSERT_TRUE(service.disableSystemDock());
    tools.failWrites(true);
    EXPECT_FALSE(service.restoreSystemDock());
    // The writes failed (the delete of the key that was absent did not).
    EXPECT_EQ(tools.dock("autohide"), PreferenceValue::boolean(true));
    EXPECT_EQ(tools.dock("autohide-delay"), PreferenceValue::real(1000));
    EXPECT_TRUE(service.loadBackup().has_value());
    EXPECT_TRUE(service.isWatching());

    service.applicationWillTerminate(); // fails again; the pipe closes
    EXPECT_FALSE(service.isWatching());
    waitForNoWatchdog();
    expectUserDock();
    EXPECT_TRUE(runtime.data(SystemDockService::backupKey).has_value()) << "kept until the next launch";
}

TEST_F(SystemDockServiceTest, AHideWhoseWritesFailIsUndoneAndReportedAsAFailure)
{
    setUserDock();
    tools.failWrites(true);
    {
        SystemDockService service(tools.environment(&runtime));
        EXPECT_FALSE(service.disableSystemDock());
        expectUserDock();
        EXPECT_EQ(tools.restarts(), 0);
    }
    waitForNoWatchdog();

    // No tool at all: nothing is touched, no watchdog starts.
    auto environment = tools.environment(&runtime);
    environment.tools.preferenceTool.clear();
    QuaymarkRuntimeStore empty(tools.base() + QStringLiteral("/other-runtime.json"));
    environment.runtime = &empty;
    SystemDockService without(environment);
    EXPECT_FALSE(without.disableSystemDock());
    EXPECT_FALSE(without.isWatching());
    EXPECT_FALSE(empty.data(SystemDockService::backupKey).has_value());
}

TEST_F(SystemDockServiceTest, ATamperedBackupCountsAsNoneAndIsReplacedByTheCurrentValues)
{
    for (const QByteArray& tampered : {QByteArray(R"({"autohide": "yes"})"), QByteArray("[1]"), QByteArray(R"({"autohideDelay": "0; rm -rf ~"})")}) {
        SCOPED_TRACE(tampered.constData());
        setUserDock();
        runtime.setData(tampered, SystemDockService::backupKey);
        SystemDockService service(tools.environment(&runtime));
        EXPECT_FALSE(service.loadBackup().has_value());
        ASSERT_TRUE(service.restoreSystemDock()) << "nothing owed";
        expectUserDock();
        ASSERT_TRUE(service.disableSystemDock());
        EXPECT_EQ(service.loadBackup(), (DockSettingsBackup{false, 0.5, std::nullopt}));
        ASSERT_TRUE(service.restoreSystemDock());
        expectUserDock();
    }
}

TEST_F(SystemDockServiceTest, ARestartHandsTheHiddenDockToTheNextInstanceWithoutItComingBack)
{
    setUserDock();
    auto old = std::make_unique<SystemDockService>(tools.environment(&runtime));
    ASSERT_TRUE(old->disableSystemDock());
    old->prepareForRestart();
    ASSERT_TRUE(old->isRestarting());
    ASSERT_EQ(tools.markerFiles().size(), 1);
    const QString identifier = runtime.value(SystemDockService::handoffKey, QString());
    EXPECT_EQ(tools.markerFiles().first(), QStringLiteral("quaymark-dock-handoff-") + identifier);
    old->prepareForRestart();
    EXPECT_EQ(tools.markerFiles().size(), 1) << "a second handoff does nothing";
    old->applicationWillTerminate();
    EXPECT_TRUE(tools.dockIsHidden()) << "no restore while handing off";
    old.reset();

    SystemDockService next(tools.environment(&runtime));
    next.protectOnLaunch(true);
    EXPECT_TRUE(tools.markerFiles().isEmpty());
    EXPECT_FALSE(runtime.data(SystemDockService::handoffKey).has_value());
    EXPECT_TRUE(next.isWatching());
    // The old watchdog sees the marker gone and ends without restoring; only the new one is left.
    ASSERT_TRUE(SystemDockTools::eventually([this] { return tools.runningWatchdogs() == 1; }));
    EXPECT_TRUE(tools.dockIsHidden());
    EXPECT_EQ(next.loadBackup(), (DockSettingsBackup{false, 0.5, std::nullopt})) << "the user's values, not the hiding ones";

    next.applicationWillTerminate();
    expectUserDock();
    waitForNoWatchdog();
}

TEST_F(SystemDockServiceTest, ARestartIntoTheDockShownRestoresAndTheOldWatchdogRestoresOnceMore)
{
    setUserDock();
    auto old = std::make_unique<SystemDockService>(tools.environment(&runtime, 5));
    ASSERT_TRUE(old->disableSystemDock());
    old->prepareForRestart();
    old->applicationWillTerminate();
    old.reset();

    SystemDockService next(tools.environment(&runtime));
    next.protectOnLaunch(false);
    expectUserDock();
    EXPECT_FALSE(next.loadBackup().has_value());
    // Nobody removed the marker: after its rounds the old watchdog writes the same values again.
    waitForNoWatchdog();
    expectUserDock();
    EXPECT_EQ(tools.restarts(), 3) << "hide, restore, and the old watchdog's restore";
}

// The marker is a file this program makes new: a name already taken (a file, a link to one, a
// link to nothing) refuses the handoff and is left as it was; at quit the Dock comes back.
TEST_F(SystemDockServiceTest, AHandoffMarkerNameAlreadyTakenRefusesTheHandoff)
{
    const QUuid identifier = QUuid::createUuid();
    const QString elsewhere = tools.base() + QStringLiteral("/elsewhere");
    enum class Taken { file, linkToFile, linkToNothing };
    for (const Taken taken : {Taken::file, Taken::linkToFile, Taken::linkToNothing}) {
        SCOPED_TRACE(static_cast<int>(taken));
        setUserDock();
        // Few rounds: a watchdog that did wait on the marker gives up soon.
        auto environment = tools.environment(&runtime, 5);
        environment.handoffIdentifier = [identifier] { return identifier; };
        SystemDockService service(environment);
        const QString marker = service.handoffPath(identifier);
        ASSERT_FALSE(marker.isEmpty());
        QFile::remove(elsewhere);
        if (taken == Taken::file) {
            QFile planted(marker);
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
            planted.write("someone else's");
        } else {
            if (taken == Taken::linkToFile) {
                QFile target(elsewhere);
                ASSERT_TRUE(target.open(QIODevice::WriteOnly));
                target.write("someone else's");
            }
            ASSERT_TRUE(QFile::link(elsewhere, marker));
        }

        ASSERT_TRUE(service.disableSystemDock());
        service.prepareForRestart();

        EXPECT_FALSE(service.isRestarting());
        EXPECT_FALSE(runtime.data(SystemDockService::handoffKey).has_value());
        EXPECT_EQ(QFileInfo(marker).isSymLink(), taken != Taken::file);
        QFile kept(taken == Taken::file ? marker : elsewhere);
        if (taken == Taken::linkToNothing) {
            EXPECT_FALSE(kept.exists()) << "nothing made through the link";
        } else {
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "someone else's");
        }
        service.applicationWillTerminate();
        expectUserDock();
        waitForNoWatchdog();
        ASSERT_TRUE(QFile::remove(marker));
    }
}

TEST_F(SystemDockServiceTest, HandoffTextThatIsNoIdentifierIsIgnoredAndKept)
{
    runtime.set(QStringLiteral("../../home/user/.bashrc"), SystemDockService::handoffKey);
    SystemDockService service(tools.environment(&runtime));
    service.protectOnLaunch(true);
    EXPECT_EQ(runtime.value(SystemDockService::handoffKey, QString()), QStringLiteral("../../home/user/.bashrc"));
    EXPECT_TRUE(tools.dockIsHidden());
    ASSERT_TRUE(service.restoreSystemDock());
}

TEST_F(SystemDockServiceTest, LaterChildrenDoNotHoldTheWatchdogsInput)
{
    SystemDockService service(tools.environment(&runtime));
    ASSERT_TRUE(service.disableSystemDock());
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("for f in /proc/self/fd/*; do readlink \"$f\"; done")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_FALSE(child.readAllStandardOutput().contains("socket:"));
    ASSERT_TRUE(service.restoreSystemDock());
}

TEST(SystemDockWatchdogAfterAKill, RestoresTheUsersValuesWhenItsProgramIsKilled)
{
    SystemDockTools tools;
    tools.setDock("autohide", PreferenceValue::boolean(false));
    tools.setDock("autohide-time-modifier", PreferenceValue::real(0.25));
    QProcess parent;
    parent.start(QStringLiteral(QUAYMARK_DOCK_WATCHDOG_PARENT),
                 {tools.base() + QStringLiteral("/runtime.json"), tools.tool(), tools.restart(), tools.root});
    ASSERT_TRUE(parent.waitForStarted(30000));
    ASSERT_TRUE(SystemDockTools::eventually([&] {
        parent.waitForReadyRead(50);
        return parent.canReadLine();
    }));
    ASSERT_EQ(parent.readLine(), "hidden\n");
    EXPECT_TRUE(tools.dockIsHidden());

    ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
    ASSERT_TRUE(parent.waitForFinished(30000));
    ASSERT_TRUE(SystemDockTools::eventually([&] { return tools.runningWatchdogs() == 0; }));
    EXPECT_EQ(tools.dock("autohide"), PreferenceValue::boolean(false));
    EXPECT_FALSE(tools.dock("autohide-delay").has_value()) << "absent before: deleted";
    EXPECT_EQ(tools.dock("autohide-time-modifier"), PreferenceValue::real(0.25));
    EXPECT_EQ(tools.restarts(), 2) << "the hide's restart and the watchdog's";
}

TEST(SystemDockServiceParsing, ReadsTheToolsOutputAsTheSystemToolPrintsIt)
{
    const struct {
        const char* output;
        std::optional<bool> flag;
    } flags[] = {{" 1 \n", true}, {"YES\n", true}, {"No", false}, {"0\n", false}, {"maybe", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : flags)
        EXPECT_EQ(SystemDockService::parseBool(QString::fromLatin1(c.output)), c.flag) << c.output;
    EXPECT_EQ(SystemDockService::parseDouble(QStringLiteral("1000\n")), 1000.0);
    EXPECT_EQ(SystemDockService::parseDouble(QStringLiteral(" 0.5 ")), 0.5);
    EXPECT_FALSE(SystemDockService::parseDouble(QStringLiteral("fast")).has_value());
    EXPECT_FALSE(SystemDockService::parseDouble(QStringLiteral("nan")).has_value());
}

} // namespace quaymark::system_dock_tests
