#include "X11/X11DesktopPermissions.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark::platform;

namespace {

TEST(X11DesktopPermissionsTest, TheOpenTestTellsARefusalFromAMissingPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString readable = dir.filePath("readable");
    {
        QFile file(readable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // A pipe with no writer: opening it for reading must not wait for one.
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        PermissionStatus expected;
    };
    const Case cases[] = {
        {"a readable file", readable, PermissionStatus::Allowed},
        {"a folder", dir.path(), PermissionStatus::Allowed},
        {"a pipe without a writer", pipe, PermissionStatus::Allowed},
        {"a missing path", dir.filePath("missing"), PermissionStatus::Unknown},
        {"no path", QString(), PermissionStatus::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11DesktopPermissions::openTest(c.path), c.expected) << c.name;
}

TEST(X11DesktopPermissionsTest, AFileThisProcessMayNotReadIsDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    {
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    EXPECT_EQ(X11DesktopPermissions::openTest(locked), PermissionStatus::Denied);
    X11DesktopPermissions permissions(nullptr, locked);
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Denied);
}

TEST(X11DesktopPermissionsTest, ScreenPicturesNeedNoGrantAndTheRestComesFromTheFallback)
{
    auto desktop = std::make_shared<SimulatedDesktop>();
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Denied);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Allowed);
    desktop->setAutomationPermission(QStringLiteral("org.example.editor"), PermissionStatus::Denied);
    QTemporaryDir dir;
    X11DesktopPermissions permissions(desktop->platform().permissions, dir.path());
    EXPECT_EQ(permissions.status(PrivacyPermission::ScreenRecording), PermissionStatus::Allowed);
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Allowed); // the open test, not the fixture
    EXPECT_EQ(permissions.status(PrivacyPermission::Accessibility), PermissionStatus::Allowed);
    EXPECT_EQ(permissions.automationStatus(QStringLiteral("org.example.editor")), PermissionStatus::Denied);

    QSignalSpy changes(&permissions, &Permissions::permissionsChanged);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(permissions.status(PrivacyPermission::Accessibility), PermissionStatus::Denied);

    // A new copy: the fallback's answer after its restart where the fallback answers, and no
    // file for it, since it tests the system itself.
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Allowed,
                           SimulatedDesktop::PermissionTakesEffect::afterRestart);
    EXPECT_EQ(permissions.status(PrivacyPermission::Accessibility), PermissionStatus::Denied);
    EXPECT_EQ(permissions.freshProcessStatus(PrivacyPermission::Accessibility), PermissionStatus::Allowed);
    EXPECT_EQ(permissions.freshProcessStatus(PrivacyPermission::ScreenRecording), PermissionStatus::Allowed);
    EXPECT_FALSE(permissions.publishForFreshProcesses(dir.filePath(QStringLiteral("states"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("states"))));

    // The program's own: the window manager needs no grant, and Linux has no Automation one.
    X11DesktopPermissions alone(nullptr, dir.path());
    EXPECT_EQ(alone.status(PrivacyPermission::Accessibility), PermissionStatus::Allowed);
    EXPECT_TRUE(alone.answersInPlace(PrivacyPermission::Accessibility));
    EXPECT_EQ(alone.automationStatus(QStringLiteral("org.example.editor")), PermissionStatus::Allowed);
}

// The edge of every one-second tick asks for Full Disk Access: the open test's answer is kept and
// made again only after the probe path itself changed, as inotify reports it.
TEST(X11DesktopPermissionsTest, TheFullDiskAccessAnswerIsTestedAgainOnlyAfterItsPathChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString away = dir.filePath("away");
    ASSERT_TRUE(QDir().mkpath(home));
    X11DesktopPermissions permissions(nullptr, home);
    EXPECT_FALSE(permissions.answersInPlace(PrivacyPermission::FullDiskAccess)) << "nothing kept yet";
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Allowed);
    EXPECT_TRUE(permissions.answersInPlace(PrivacyPermission::FullDiskAccess));
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Allowed);

    struct Change {
        const char* name;
        std::function<bool()> apply;
        PermissionStatus expected;
        bool inPlace;
    };
    const QByteArray native = QFile::encodeName(home);
    const Change changes[] = {
        {"moved away", [&] { return QDir().rename(home, away); }, PermissionStatus::Unknown, false},
        {"moved back", [&] { return QDir().rename(away, home); }, PermissionStatus::Allowed, true},
        {"its mode changed", [&] { return ::chmod(native.constData(), 0700) == 0; },
         PermissionStatus::Allowed, true},
        {"removed", [&] { return QDir().rmdir(home); }, PermissionStatus::Unknown, false},
        {"made again", [&] { return QDir().mkdir(home); }, PermissionStatus::Allowed, true},
    };
    for (const Change& change : changes) {
        ASSERT_TRUE(change.apply()) << change.name;
        EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), change.expected) << change.name;
        EXPECT_EQ(permissions.answersInPlace(PrivacyPermission::FullDiskAccess), change.inPlace) << change.name;
    }
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(native.constData(), 0), 0);
        EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Denied) << "a refusal is seen";
        ::chmod(native.constData(), 0700);
    }
    EXPECT_FALSE(X11DesktopPermissions(nullptr, QString()).answersInPlace(PrivacyPermission::FullDiskAccess));
}

} // namespace
