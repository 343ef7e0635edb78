// Runs the built program as a probe child, the way the permission gates do, against a private
// home, and checks its answers and that it created no file at all.
#include "Foundation/ProcessRunner.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

const QByteArray desktopFixture = R"({
  "format": "quaymark.desktop",
  "displays": [{"id": 1, "name": "Display", "frame": [0, 0, 1440, 900], "visibleFrame": [0, 70, 1440, 805],
                "primary": true, "backingScale": 2, "spaces": [{"id": 1, "type": "user"}], "currentSpace": 1}],
  "permissions": {
    "fullDiskAccess": "allowed",
    "screenRecording": "notDetermined",
    "automation": {"com.google.Chrome": "allowed", "com.apple.finder": "denied", "com.apple.Safari": "notDetermined",
                   "org.example.stopped": "allowed"}
  },
  "applications": [
    {"name": "Google Chrome", "bundleIdentifier": "com.google.Chrome", "bundlePath": "/Applications/Google Chrome.app", "pid": 501},
    {"name": "Finder", "bundleIdentifier": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app", "pid": 502},
    {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "bundlePath": "/Applications/Safari.app", "pid": 503},
    {"name": "Undecided", "bundleIdentifier": "org.example.undecided", "bundlePath": "/Applications/Undecided.app", "pid": 504},
    {"name": "Stopped", "bundleIdentifier": "org.example.stopped", "bundlePath": "/Applications/Stopped.app"}
  ]
})";

class PermissionSelfProbeProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QFile fixture(fixtureFolder.filePath("desktop.json"));
        ASSERT_TRUE(fixture.open(QIODevice::WriteOnly));
        fixture.write(desktopFixture);
    }

    ProcessResult probe(const QStringList& arguments)
    {
        ProcessRequest request;
        request.program = QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark");
        request.arguments = arguments;
        request.timeout = seconds(10);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("TMPDIR"), home.filePath("tmp"));
        environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), fixtureFolder.filePath("desktop.json"));
        request.environment = environment.toStringList();
        return ProcessRunner::runBlocking(request);
    }

    QStringList filesUnderHome() const
    {
        QStringList found;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    QTemporaryDir home;
    QTemporaryDir fixtureFolder;
};

TEST_F(PermissionSelfProbeProcessTest, TextProbesAnswerAndTouchNoFile)
{
    auto fullDisk = probe({"--quaymark-full-disk-access-status"});
    ASSERT_TRUE(fullDisk.has_value()) << fullDisk.error().message.toStdString();
    EXPECT_EQ(fullDisk->exitCode, 0);
    EXPECT_EQ(fullDisk->standardOutput, QByteArray("allowed"));

    auto screen = probe({"--quaymark-screen-recording-status"});
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->exitCode, 0);
    EXPECT_EQ(screen->standardOutput, QByteArray("unknown")); // not determined reads as unknown

    // Both switches: the Full Disk Access answer alone.
    auto both = probe({"--quaymark-screen-recording-status", "--quaymark-full-disk-access-status"});
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->standardOutput, QByteArray("allowed"));

    EXPECT_EQ(filesUnderHome(), QStringList());
}

TEST_F(PermissionSelfProbeProcessTest, AutomationProbeAnswersByExitStatus)
{
    const std::pair<QStringList, int> table[] = {
        {{"--quaymark-automation-status", "com.google.Chrome"}, 0},
        {{"--quaymark-automation-status", "com.apple.finder"}, 1},
        {{"--quaymark-automation-status", "com.apple.Safari"}, 3},
        {{"--quaymark-automation-status", "org.example.undecided"}, 3}, // running, no decision yet
        {{"--quaymark-automation-status", "org.example.stopped"}, 2},   // not running
        {{"--quaymark-automation-status", "org.example.unknown"}, 2},
        {{"--quaymark-automation-status"}, 2},
    };
    for (const auto& [arguments, exitStatus] : table) {
        auto result = probe(arguments);
        ASSERT_TRUE(result.has_value()) << arguments.join(' ').toStdString();
        EXPECT_EQ(result->exitCode, exitStatus) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result->standardOutput.isEmpty());
    }
    EXPECT_EQ(filesUnderHome(), QStringList());
}

TEST_F(PermissionSelfProbeProcessTest, MissingDesktopReadsUnknown)
{
    QFile::remove(fixtureFolder.filePath("desktop.json"));
    auto fullDisk = probe({"--quaymark-full-disk-access-status"});
    ASSERT_TRUE(fullDisk.has_value());
    EXPECT_EQ(fullDisk->standardOutput, QByteArray("unknown"));
    EXPECT_EQ(fullDisk->exitCode, 0);
    EXPECT_EQ(filesUnderHome(), QStringList());
}

} // namespace
