// What the four permission switches do: a permission in force opens its privacy page and asks
// for nothing; the background helper's switch opens the Login Items page when allowed and
// registers the helper otherwise, a failed registration says so and changes nothing.
#include "Quaymark/Views/Settings/Permissions/PermissionsPageFixture.hpp"

#include "Platform/System/SettingsPanes.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Views/Settings/Permissions/PermissionRowActions.hpp"
#include "Views/Settings/Permissions/SettingsPermissionPane.hpp"

#include <QMessageBox>
#include <QWindow>

using namespace permissionspagetest;

namespace {

// Records the pages asked for.
class RecordingPanes final : public platform::SettingsPanes {
public:
    QStringList opened;
    bool supports(const QString&) const override { return true; }
    bool hasLegacyPane(const QString&) const override { return false; }
    QCoro::Task<std::optional<QString>> open(const QString& settingsID) override
    {
        opened.append(settingsID);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openHome() override { co_return std::nullopt; }
};

class PermissionRowActionsTest : public PermissionsPageFixture {
protected:
    PermissionRowActions& makeActions()
    {
        makeView();
        PermissionRowActions::Dependencies deps;
        deps.settingsPanes = panes;
        deps.snapshot = [this] { return snapshot; };
        deps.refreshSnapshot = [this] { ++refreshes; };
        deps.appBackgroundActivityStatus = [this] { return backgroundStatus; };
        deps.enableAppBackgroundActivity = [this]() -> QCoro::Task<std::optional<QString>> {
            ++registrations;
            const std::optional<QString> answer = registrationFailure;
            co_return answer;
        };
        deps.openLoginItems = [this] { ++loginItemsOpened; };
        deps.backgroundActivityAlertOwner = [this]() -> const QWidget* { return alertOwner; };
        deps.restart = [this] {
            ++restarts;
            return restartStarts;
        };
        return *new PermissionRowActions(*view, std::move(deps));
    }

    std::shared_ptr<RecordingPanes> panes = std::make_shared<RecordingPanes>();
    SettingsPermissionSnapshot snapshot;
    platform::PermissionStatus backgroundStatus = platform::PermissionStatus::Denied;
    std::optional<QString> registrationFailure;
    int refreshes = 0;
    int registrations = 0;
    int loginItemsOpened = 0;
    int restarts = 0;
    bool restartStarts = true;
    const QWidget* alertOwner = nullptr;
};

} // namespace

TEST_F(PermissionRowActionsTest, APermissionInForceOpensItsPrivacyPageAndOneNotYetGrantedOpensNone)
{
    PermissionRowActions& actions = makeActions();
    const struct {
        const char* name;
        PermissionDisplayStatus SettingsPermissionSnapshot::*status;
        void (PermissionRowActions::*action)();
        SettingsPermissionPane pane;
    } rows[] = {
        {"Accessibility", &SettingsPermissionSnapshot::accessibility, &PermissionRowActions::manageAccessibility,
         SettingsPermissionPane::accessibility},
        {"Screen Recording", &SettingsPermissionSnapshot::screenRecording, &PermissionRowActions::manageScreenRecording,
         SettingsPermissionPane::screenRecording},
        {"Full Disk Access", &SettingsPermissionSnapshot::fullDiskAccess, &PermissionRowActions::manageFullDiskAccess,
         SettingsPermissionPane::fullDiskAccess},
    };
    const struct {
        PermissionDisplayStatus status;
        bool opensPane;
    } statuses[] = {{PermissionDisplayStatus::granted, true},
                    {PermissionDisplayStatus::needsRestart, true},
                    {PermissionDisplayStatus::notGranted, false},
                    {PermissionDisplayStatus::denied, false},
                    {PermissionDisplayStatus::unknown, false}};
    for (const auto& row : rows)
        for (const auto& s : statuses) {
            snapshot = {};
            snapshot.*row.status = s.status;
            panes->opened.clear();
            (actions.*row.action)();
            QCoreApplication::processEvents();
            EXPECT_EQ(panes->opened, s.opensPane ? QStringList{SettingsPermissionPanes::settingsID(row.pane)} : QStringList{})
                << row.name << " " << static_cast<int>(s.status);
        }
    EXPECT_EQ(SettingsPermissionPanes::settingsID(SettingsPermissionPane::automation),
              QStringLiteral("com.apple.preference.security?Privacy_Automation"));
}

TEST_F(PermissionRowActionsTest, TheHelpersSwitchOpensLoginItemsWhenAllowedElseRegistersAndReportsAFailure)
{
    PermissionRowActions& actions = makeActions();
    backgroundStatus = platform::PermissionStatus::Allowed;
    actions.manageAppBackgroundActivity();
    EXPECT_EQ(loginItemsOpened, 1);
    EXPECT_EQ(registrations, 0) << "an allowed helper is not registered again";

    backgroundStatus = platform::PermissionStatus::Denied;
    actions.manageAppBackgroundActivity();
    QCoreApplication::processEvents();
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(refreshes, 1) << "a registration rebuilds the rows";
    EXPECT_EQ(view->presentedAlert(), nullptr);

    registrationFailure = QStringLiteral("The service manager refused.");
    actions.manageAppBackgroundActivity();
    QCoreApplication::processEvents();
    EXPECT_EQ(registrations, 2);
    EXPECT_EQ(refreshes, 1) << "a failure changes nothing";
    QMessageBox* alert = view->presentedAlert();
    ASSERT_NE(alert, nullptr) << "the failure was not reported";
    EXPECT_EQ(alert->text(), QStringLiteral("Background Activity Wasn't Enabled"));
    EXPECT_EQ(alert->informativeText(), *registrationFailure);
    EXPECT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(loginItemsOpened, 1);
}

// A window that stands above the settings window (an uninstall window) owns the failure's alert,
// so the window manager keeps the alert in front of it; a hidden one does not.
TEST_F(PermissionRowActionsTest, TheHelpersFailureAlertBelongsToTheWindowAboveTheSettings)
{
    PermissionRowActions& actions = makeActions();
    view->show();
    QWidget above;
    above.resize(200, 100);
    registrationFailure = QStringLiteral("The service manager refused.");
    alertOwner = &above;
    const struct {
        const char* what;
        bool ownerShown;
        bool belongsToOwner;
    } cases[] = {{"a shown window above", true, true}, {"a hidden one", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        above.setVisible(c.ownerShown);
        actions.manageAppBackgroundActivity();
        QCoreApplication::processEvents();
        QMessageBox* alert = view->presentedAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_NE(alert->windowHandle(), nullptr);
        EXPECT_EQ(alert->windowHandle()->transientParent() == above.windowHandle(), c.belongsToOwner);
        if (!c.belongsToOwner) {
            EXPECT_EQ(alert->windowHandle()->transientParent(), view->window()->windowHandle()) << "the settings window's own";
        }
        alert->done(QMessageBox::Cancel);
        QCoreApplication::processEvents();
    }
}

TEST_F(PermissionRowActionsTest, ARestartThatCouldNotStartIsToldLikeTheImportsOwn)
{
    PermissionRowActions& actions = makeActions();
    actions.restart();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(view->presentedAlert(), nullptr) << "a restart under way says nothing";

    restartStarts = false;
    QStringList told;
    QObject::connect(&actions, &PermissionRowActions::restartFailed, [&](const QString& text) { told.append(text); });
    actions.restart();
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(told, QStringList{AppRelauncher::failureDescription()});
    QMessageBox* alert = view->presentedAlert();
    ASSERT_NE(alert, nullptr) << "only a beep";
    EXPECT_EQ(alert->text(), QStringLiteral("Quaymark Couldn't Restart"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Quaymark could not restart. Quit and reopen Quaymark to finish."));
}

TEST_F(PermissionRowActionsTest, AGrantRechecksAWaitingFeatureOnlyToResumeItWhereTheRulesSay)
{
    PermissionRowActions& actions = makeActions();
    presentFlow({QuaymarkPermission::accessibility()});
    ASSERT_TRUE(flow().pendingRequest());
    const qint64 before = flow().refreshGeneration();
    actions.screenRecordingGranted();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(flow().refreshGeneration(), before + 1) << "the waiting feature is checked again";
    flow().cancelPendingRequest();
    const qint64 after = flow().refreshGeneration();
    actions.accessibilityGranted();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(flow().refreshGeneration(), after) << "nothing waits: nothing is checked";
}
