#include "X11/X11DesktopPermissions.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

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

    X11DesktopPermissions alone(nullptr, dir.path());
    EXPECT_EQ(alone.status(PrivacyPermission::Accessibility), PermissionStatus::Unknown);
}

} // namespace
