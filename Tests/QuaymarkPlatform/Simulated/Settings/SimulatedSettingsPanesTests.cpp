// The simulated System Settings: the panes its desktop file lists, what opening one records and
// tells, and a privacy pane's switch changing the simulated permission.
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace simulated_settings_panes_test {

using Permission = SimulatedSettingsPane::Permission;

std::optional<QString> await(QCoro::Task<std::optional<QString>> task)
{
    std::optional<std::optional<QString>> result;
    auto runner = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto running = runner();
    for (int i = 0; i < 1000 && !result; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(result.has_value());
    return result.value_or(QStringLiteral("<never finished>"));
}

std::shared_ptr<SimulatedDesktop> demoDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    EXPECT_TRUE(desktop.has_value());
    return desktop ? *desktop : nullptr;
}

TEST(SimulatedSettingsPanes, TheDemoDesktopListsEveryDestinationAndTheFourPrivacyLists)
{
    const auto desktop = demoDesktop();
    ASSERT_NE(desktop, nullptr);
    const QList<SimulatedSettingsPane>& panes = desktop->state().settingsPanes;
    EXPECT_EQ(panes.size(), 46);
    QMap<Permission, QString> privacy;
    for (const SimulatedSettingsPane& pane : panes) {
        EXPECT_FALSE(pane.title.isEmpty()) << qPrintable(pane.id);
        if (pane.permission != Permission::none)
            privacy.insert(pane.permission, pane.id);
    }
    EXPECT_EQ(privacy.value(Permission::accessibility), QStringLiteral("com.apple.preference.security?Privacy_Accessibility"));
    EXPECT_EQ(privacy.value(Permission::screenRecording), QStringLiteral("com.apple.preference.security?Privacy_ScreenCapture"));
    EXPECT_EQ(privacy.value(Permission::fullDiskAccess), QStringLiteral("com.apple.preference.security?Privacy_AllFiles"));
    EXPECT_EQ(privacy.value(Permission::automation), QStringLiteral("com.apple.preference.security?Privacy_Automation"));
    EXPECT_TRUE(desktop->state().legacySettingsPanes.contains(QStringLiteral("Sound.prefPane")));
}

TEST(SimulatedSettingsPanes, ASettingsIdFindsItsOwnPaneElseTheOneOfItsBase)
{
    SimulatedDesktopState state;
    state.settingsPanes = {{QStringLiteral("com.example.sound"), QStringLiteral("Sound"), Permission::none},
                           {QStringLiteral("com.example.security"), QStringLiteral("Security"), Permission::none},
                           {QStringLiteral("com.example.security?Privacy_AllFiles"), QStringLiteral("Full Disk Access"), Permission::fullDiskAccess}};
    state.legacySettingsPanes = {QStringLiteral("Sound.prefPane")};
    auto desktop = std::make_shared<SimulatedDesktop>(state);
    SimulatedSettingsPanes& panes = desktop->settingsPanes();

    const struct {
        const char* settingsID;
        const char* paneTitle; // null: unsupported
    } cases[] = {
        {"com.example.sound", "Sound"},
        {"com.example.sound?output", "Sound"},
        {"com.example.sound:output", "Sound"},
        {"com.example.security?Privacy_AllFiles", "Full Disk Access"},
        {"com.example.security?Privacy_Camera", "Security"},
        {"com.example.sounds", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto pane = panes.pane(QLatin1String(c.settingsID));
        EXPECT_EQ(panes.supports(QLatin1String(c.settingsID)), c.paneTitle != nullptr) << c.settingsID;
        EXPECT_EQ(pane ? pane->title : QString(), c.paneTitle ? QLatin1String(c.paneTitle) : QString()) << c.settingsID;
    }
    EXPECT_TRUE(panes.hasLegacyPane(QStringLiteral("Sound.prefPane")));
    EXPECT_FALSE(panes.hasLegacyPane(QStringLiteral("Mouse.prefPane")));
    EXPECT_FALSE(panes.hasLegacyPane(QString()));
}

TEST(SimulatedSettingsPanes, OpeningRecordsAndAnnouncesThePaneAndRefusesAnUnknownOne)
{
    const auto desktop = demoDesktop();
    ASSERT_NE(desktop, nullptr);
    SimulatedSettingsPanes& panes = desktop->settingsPanes();
    QSignalSpy opened(&panes, &SimulatedSettingsPanes::paneOpened);
    QSignalSpy home(&panes, &SimulatedSettingsPanes::homeOpened);

    EXPECT_FALSE(await(panes.open(QStringLiteral("com.apple.Sound-Settings.extension"))).has_value());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<SimulatedSettingsPane>().title, QStringLiteral("Sound"));
    EXPECT_FALSE(await(panes.open(QStringLiteral("Sound.prefPane"))).has_value()) << "an older pane file opens too";
    EXPECT_FALSE(await(panes.openHome()).has_value());
    EXPECT_EQ(home.size(), 1);

    const std::optional<QString> refused = await(panes.open(QStringLiteral("com.example.nothing")));
    ASSERT_TRUE(refused.has_value()) << "an unknown pane is a failure, not a success";
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(panes.openedPanes(), (QStringList{QStringLiteral("com.apple.Sound-Settings.extension"), QStringLiteral("Sound.prefPane"),
                                                SimulatedSettingsPanes::homeID}));
}

TEST(SimulatedSettingsPanes, TheRecordOfOpensIsBounded)
{
    const auto desktop = demoDesktop();
    ASSERT_NE(desktop, nullptr);
    SimulatedSettingsPanes& panes = desktop->settingsPanes();
    for (int i = 0; i < SimulatedSettingsPanes::maximumRecordedOpens + 5; ++i)
        await(panes.open(i % 2 ? QStringLiteral("com.apple.Sound-Settings.extension") : QStringLiteral("com.apple.BluetoothSettings")));
    EXPECT_EQ(panes.openedPanes().size(), SimulatedSettingsPanes::maximumRecordedOpens);
    EXPECT_EQ(panes.openedPanes().last(), QStringLiteral("com.apple.BluetoothSettings"));
}

TEST(SimulatedSettingsPanes, APrivacySwitchGrantsAndRevokesTheSimulatedPermission)
{
    SimulatedDesktopState state;
    state.permissions.automation.insert(QStringLiteral("com.apple.finder"), PermissionStatus::NotDetermined);
    auto desktop = std::make_shared<SimulatedDesktop>(state);
    SimulatedSettingsPanes& panes = desktop->settingsPanes();
    QSignalSpy changed(&desktop->permissions(), &Permissions::permissionsChanged);

    const struct {
        Permission permission;
        std::optional<PrivacyPermission> privacy;
    } cases[] = {
        {Permission::accessibility, PrivacyPermission::Accessibility},
        {Permission::screenRecording, PrivacyPermission::ScreenRecording},
        {Permission::fullDiskAccess, PrivacyPermission::FullDiskAccess},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(panes.isGranted(c.permission));
        panes.setGranted(c.permission, true);
        EXPECT_TRUE(panes.isGranted(c.permission));
        EXPECT_EQ(desktop->permissions().status(*c.privacy), PermissionStatus::Allowed);
        panes.setGranted(c.permission, false);
        EXPECT_EQ(desktop->permissions().status(*c.privacy), PermissionStatus::Denied);
    }
    EXPECT_EQ(panes.automationTargets(), QStringList{QStringLiteral("com.apple.finder")});
    panes.setGranted(Permission::automation, true, QStringLiteral("com.apple.finder"));
    EXPECT_EQ(desktop->permissions().automationStatus(QStringLiteral("com.apple.finder")), PermissionStatus::Allowed);
    EXPECT_GE(changed.size(), 7) << "every change is announced";
}

} // namespace simulated_settings_panes_test
