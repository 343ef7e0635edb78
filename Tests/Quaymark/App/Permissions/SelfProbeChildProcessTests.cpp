#include "Processes/SelfProbeProcess.hpp"
#include "Services/Permissions/PermissionProcessProbes.hpp"
#include "Simulated/PermissionStateFile.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <future>
#include <signal.h>
#include <unistd.h>

using namespace quaymark;
using platform::FreshProcessPermissionStates;
using platform::PermissionStatus;
using platform::SelfProbeProcess;

namespace {

template <typename Work>
auto onWorker(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// The real program as the probes start it, reading the states this fixture writes.
class RealProgramProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        SelfProbeProcess::setExecutable(QStringLiteral(QUAYMARK_APP_BINARY));
        SelfProbeProcess::setStateFile(stateFile);
    }
    void TearDown() override
    {
        SelfProbeProcess::setExecutable({});
        SelfProbeProcess::setStateFile({});
    }
    void writeStates(const FreshProcessPermissionStates& states) { ASSERT_TRUE(platform::PermissionStateFile::write(stateFile, states)); }
    std::optional<SelfProbeProcess::Ending> runChild(QStringList arguments)
    {
        return onWorker([arguments] { return SelfProbeProcess::run(arguments, seconds(20), seconds(0.2)); });
    }

    QTemporaryDir dir;
    QString stateFile = dir.filePath("states.json");
};

TEST_F(RealProgramProbe, TextSwitchesWriteOneWordAndExitWithZero)
{
    const std::pair<PermissionStatus, QByteArray> table[] = {
        {PermissionStatus::Allowed, "allowed"},
        {PermissionStatus::Denied, "denied"},
        {PermissionStatus::NotDetermined, "unknown"},
        {PermissionStatus::Unknown, "unknown"},
    };
    for (const auto& [status, word] : table) {
        SCOPED_TRACE(word.toStdString());
        FreshProcessPermissionStates states;
        states.fullDiskAccess = status;
        states.screenRecording = status;
        writeStates(states);
        for (const char* name : {FullDiskAccessProcessProbe::switchName, ScreenRecordingProcessProbe::switchName}) {
            const auto ending = runChild({QLatin1String(name)});
            ASSERT_TRUE(ending.has_value()) << name;
            EXPECT_TRUE(ending->exited);
            EXPECT_EQ(ending->exitStatus, 0);
            EXPECT_EQ(ending->standardOutput, word) << name;
        }
    }
}

TEST_F(RealProgramProbe, FreshReadersSeeTheStatesOfTheFile)
{
    FreshProcessPermissionStates states;
    states.fullDiskAccess = PermissionStatus::Allowed;
    states.screenRecording = PermissionStatus::Denied;
    writeStates(states);
    EXPECT_EQ(onWorker(&FullDiskAccessProcessProbe::freshStatus), TCCPermissionStatus::allowed);
    EXPECT_EQ(onWorker(&ScreenRecordingProcessProbe::freshStatus), TCCPermissionStatus::denied);
    // On the main thread no child starts.
    EXPECT_EQ(FullDiskAccessProcessProbe::freshStatus(), TCCPermissionStatus::unknown);
}

TEST_F(RealProgramProbe, FullDiskAccessDecidesWhenBothTextSwitchesArePresent)
{
    FreshProcessPermissionStates states;
    states.fullDiskAccess = PermissionStatus::Denied;
    states.screenRecording = PermissionStatus::Allowed;
    writeStates(states);
    const auto ending = runChild({QLatin1String(ScreenRecordingProcessProbe::switchName),
                                  QLatin1String(FullDiskAccessProcessProbe::switchName)});
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->standardOutput, QByteArray("denied"));
}

TEST_F(RealProgramProbe, AutomationSwitchAnswersByExitStatus)
{
    const QString target = QStringLiteral("com.apple.finder");
    const std::tuple<PermissionStatus, int, TCCPermissionStatus> table[] = {
        {PermissionStatus::Allowed, 0, TCCPermissionStatus::allowed},
        {PermissionStatus::Denied, 1, TCCPermissionStatus::denied},
        {PermissionStatus::NotDetermined, 3, TCCPermissionStatus::notDetermined},
        {PermissionStatus::Unknown, 2, TCCPermissionStatus::unknown},
    };
    for (const auto& [status, exitStatus, read] : table) {
        SCOPED_TRACE(exitStatus);
        FreshProcessPermissionStates states;
        states.automation.insert(target, status);
        states.running.insert(target);
        writeStates(states);
        const auto ending = runChild({QLatin1String(AutomationPermissionProcessProbe::switchName), target});
        ASSERT_TRUE(ending.has_value());
        EXPECT_TRUE(ending->exited);
        EXPECT_EQ(ending->exitStatus, exitStatus);
        EXPECT_TRUE(ending->standardOutput.isEmpty());
        EXPECT_EQ(onWorker([target] { return AutomationPermissionProcessProbe::run(target, seconds(20)); }), read);
    }
    const auto bare = runChild({QLatin1String(AutomationPermissionProcessProbe::switchName)});
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->exitStatus, 2);
    // Allowed but not running: no one to answer.
    FreshProcessPermissionStates stopped;
    stopped.automation.insert(target, PermissionStatus::Allowed);
    writeStates(stopped);
    const auto notRunning = runChild({QLatin1String(AutomationPermissionProcessProbe::switchName), target});
    ASSERT_TRUE(notRunning.has_value());
    EXPECT_EQ(notRunning->exitStatus, 2);
}

TEST_F(RealProgramProbe, OnTheUsersOwnDesktopTheCopyTestsTheHomeFolder)
{
    FreshProcessPermissionStates states;
    states.fullDiskAccess = PermissionStatus::Denied;
    states.screenRecording = PermissionStatus::Denied;
    states.readsSystem = true;
    writeStates(states);
    const quaymark::testing::ScopedEnvironmentVariable home("HOME");
    const QString openHome = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(openHome));
    qputenv("HOME", QFile::encodeName(openHome));
    EXPECT_EQ(onWorker(&FullDiskAccessProcessProbe::freshStatus), TCCPermissionStatus::allowed);
    EXPECT_EQ(onWorker(&ScreenRecordingProcessProbe::freshStatus), TCCPermissionStatus::allowed);
    if (::geteuid() != 0) {
        // Root opens any folder: the closed case holds only for a user.
        QFile::setPermissions(openHome, {});
        EXPECT_EQ(onWorker(&FullDiskAccessProcessProbe::freshStatus), TCCPermissionStatus::denied);
        QFile::setPermissions(openHome, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// A child of our own making in place of the program.
class ScriptedChild : public ::testing::Test {
protected:
    void TearDown() override { SelfProbeProcess::setExecutable({}); }
    void useScript(const QByteArray& body)
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho $$ > \"$0.pid\"\n" + body + "\n");
        file.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SelfProbeProcess::setExecutable(script);
    }
    pid_t childPid() const
    {
        QFile file(script + ".pid");
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    QTemporaryDir dir;
    QString script = dir.filePath("probe.sh");
};

TEST_F(ScriptedChild, TheTextAnswerIsReadStrictly)
{
    const std::pair<QByteArray, TCCPermissionStatus> table[] = {
        {"printf allowed", TCCPermissionStatus::allowed},
        {"printf 'allowed\\n'", TCCPermissionStatus::unknown},
        {"printf denied; exit 7", TCCPermissionStatus::denied},
        {"printf ' denied'", TCCPermissionStatus::unknown},
        {"printf unknown", TCCPermissionStatus::unknown},
        {"printf allowed; kill -9 $$", TCCPermissionStatus::allowed},
        {"kill -9 $$", TCCPermissionStatus::unknown},
    };
    for (const auto& [body, expected] : table) {
        SCOPED_TRACE(body.toStdString());
        useScript(body);
        EXPECT_EQ(onWorker([] { return PermissionProcessProbes::runTextProbe(FullDiskAccessProcessProbe::switchName, seconds(20)); }),
                  expected);
    }
}

TEST_F(ScriptedChild, AHungChildIsKilledAndReaped)
{
    struct Case {
        const char* name;
        std::function<TCCPermissionStatus()> probe;
    };
    const Case cases[] = {
        {"text probe: terminated, then killed",
         [] { return PermissionProcessProbes::runTextProbe(FullDiskAccessProcessProbe::switchName, seconds(1.5)); }},
        {"automation probe: killed at once",
         [] { return AutomationPermissionProcessProbe::run(QStringLiteral("com.apple.finder"), seconds(1.5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(script + ".pid");
        // Ignores the request to end and never answers.
        useScript("trap '' TERM\nwhile :; do sleep 0.05; done");
        EXPECT_EQ(onWorker(c.probe), TCCPermissionStatus::unknown);
        const pid_t pid = childPid();
        ASSERT_GT(pid, 0);
        // Gone, not a zombie: a zombie still takes signals' existence test.
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    }
}

TEST_F(ScriptedChild, AChildThatCannotStartGivesUnknown)
{
    SelfProbeProcess::setExecutable(dir.filePath("missing"));
    EXPECT_EQ(onWorker([] { return PermissionProcessProbes::runTextProbe(ScreenRecordingProcessProbe::switchName); }),
              TCCPermissionStatus::unknown);
    EXPECT_EQ(onWorker([] { return AutomationPermissionProcessProbe::run(QStringLiteral("com.apple.finder")); }),
              TCCPermissionStatus::unknown);
}

} // namespace
