#include "Simulated/PermissionStateFile.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

FreshProcessPermissionStates sampleStates()
{
    FreshProcessPermissionStates states;
    states.fullDiskAccess = PermissionStatus::Allowed;
    states.screenRecording = PermissionStatus::Denied;
    states.accessibility = PermissionStatus::Unknown;
    states.automation.insert(QStringLiteral("com.apple.finder"), PermissionStatus::Denied);
    states.automation.insert(QStringLiteral("com.apple.systemevents"), PermissionStatus::NotDetermined);
    states.running.insert(QStringLiteral("com.apple.finder"));
    states.readsSystem = true;
    return states;
}

TEST(PermissionStateFile, WrittenStatesReadBackPrivately)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("states.json");
    ASSERT_TRUE(PermissionStateFile::write(path, sampleStates()));
    EXPECT_EQ(PermissionStateFile::read(path), sampleStates());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PermissionStateFile, RefusesTextsThatAreNotItsFormat)
{
    const QByteArray good = PermissionStateFile::encode(sampleStates());
    ASSERT_TRUE(PermissionStateFile::decode(good).has_value());
    const QByteArray bad[] = {
        "",
        "[]",
        "{}",
        QByteArray(good).replace("\"format\":1", "\"format\":2"),
        QByteArray(good).replace("\"allowed\"", "\"yes\""),
        QByteArray(good).replace("\"readsSystem\":true", "\"readsSystem\":1"),
        QByteArray(good).replace("\"running\":[\"com.apple.finder\"]", "\"running\":[7]"),
        QByteArray(good).replace("\"running\":[\"com.apple.finder\"]", "\"running\":\"com.apple.finder\""),
        QByteArray(good).replace("\"com.apple.finder\":\"denied\"", "\"com.apple.finder\":3"),
        QByteArray(good).replace("\"com.apple.finder\"", "\"\""),
        QByteArray(good).replace("{\"com.apple.finder\"", "{\"a\":{\"b\":[1]},\"com.apple.finder\""),
        good.left(good.size() - 1),
        "{\"format\":1,\"automation\":[],\"fullDiskAccess\":\"allowed\",\"screenRecording\":\"allowed\","
        "\"accessibility\":\"allowed\",\"readsSystem\":false,\"running\":[]}",
        "{\"format\":1,\"automation\":{},\"fullDiskAccess\":\"allowed\",\"screenRecording\":\"allowed\","
        "\"accessibility\":\"allowed\",\"readsSystem\":false}",
        QByteArray(PermissionStateFile::maximumBytes + 1, ' '),
    };
    for (const QByteArray& text : bad) {
        SCOPED_TRACE(text.left(120).toStdString());
        EXPECT_EQ(PermissionStateFile::decode(text), std::nullopt);
    }
}

TEST(PermissionStateFile, ReadsOnlyAPrivateRegularFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("states.json");
    ASSERT_TRUE(PermissionStateFile::write(path, sampleStates()));
    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(PermissionStateFile::read(link), std::nullopt);
    const QString shared = dir.filePath("shared.json");
    ASSERT_TRUE(QFile::copy(path, shared));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    EXPECT_EQ(PermissionStateFile::read(shared), std::nullopt);
    EXPECT_EQ(PermissionStateFile::read(dir.path()), std::nullopt);
    EXPECT_EQ(PermissionStateFile::read(dir.filePath("missing.json")), std::nullopt);
    EXPECT_EQ(PermissionStateFile::read({}), std::nullopt);
}

class PublishedPermissions : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"), clock);
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Denied);
        ASSERT_TRUE(desktop->permissions().publishForFreshProcesses(path));
    }
    FreshProcessPermissionStates published() const { return PermissionStateFile::read(path).value_or(FreshProcessPermissionStates{}); }

    ManualClock clock;
    QTemporaryDir dir;
    QString path = dir.filePath("states.json");
    std::shared_ptr<SimulatedDesktop> desktop;
};

TEST_F(PublishedPermissions, AGrantAfterRestartReachesOnlyNewProcesses)
{
    Permissions& permissions = desktop->permissions();
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Allowed,
                           SimulatedDesktop::PermissionTakesEffect::afterRestart);
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Denied);
    EXPECT_EQ(permissions.freshProcessStatus(PrivacyPermission::FullDiskAccess), PermissionStatus::Allowed);
    EXPECT_EQ(published().fullDiskAccess, PermissionStatus::Allowed);

    // Granted now as well: nothing waits for a restart any more.
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Allowed);
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Allowed);
    // Revoked for new processes only, then back to the running value: no change is pending.
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Denied,
                           SimulatedDesktop::PermissionTakesEffect::afterRestart);
    EXPECT_EQ(published().fullDiskAccess, PermissionStatus::Denied);
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Allowed,
                           SimulatedDesktop::PermissionTakesEffect::afterRestart);
    EXPECT_FALSE(desktop->state().permissions.fullDiskAccessAfterRestart.has_value());
    EXPECT_EQ(published().fullDiskAccess, PermissionStatus::Allowed);
}

TEST_F(PublishedPermissions, EveryChangeIsWrittenForTheProgramsCopies)
{
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Allowed);
    desktop->setAutomationPermission(QStringLiteral("com.apple.finder"), PermissionStatus::Denied);
    const FreshProcessPermissionStates states = published();
    EXPECT_EQ(states.screenRecording, PermissionStatus::Allowed);
    EXPECT_EQ(states.automation.value(QStringLiteral("com.apple.finder")), PermissionStatus::Denied);
    EXPECT_FALSE(states.readsSystem) << "the demo desktop's copies read its states";
    // Publishing stops when no file is named.
    desktop->permissions().publishForFreshProcesses({});
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    EXPECT_EQ(published().screenRecording, PermissionStatus::Allowed);
}

} // namespace
