// The started program's Permissions page data: the demo's stored Automation grants reach the
// page's snapshot through the database the demo keeps, a grant changed on the desktop shows once
// the program is active again, and a request for an undecided target shows the desktop's consent
// prompt and stores its answer.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"
#include "Services/Permissions/Automation/TCCPermissionReader.hpp"
#include "Services/Permissions/Settings/SystemSettingsWatchLoops.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/Settings/SimulatedAutomationConsent.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Settings/SimulatedAutomationConsentAlert.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QDeadlineTimer>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace permissions_data_startup_test {

const QString chrome = QStringLiteral("com.google.Chrome");
const QString safari = QStringLiteral("com.apple.Safari");

class PermissionsDataStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        settle();
        DemoDesktopStartup::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        // What other threads do (the desktop's answer, the stored statuses' read) takes real time
        // on a busy machine; the program's clock stays where it is meanwhile.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return done();
    }
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
        }
    }
    // Opens the window on the Permissions page and waits for its first status read.
    SettingsPermissionsController* openPermissionsPage()
    {
        service->open(SettingsCategory::permissions);
        if (!service->window())
            return nullptr;
        view = service->window()->findChild<SettingsView*>();
        if (!view)
            return nullptr;
        SettingsPermissionsController* controller = SettingsPermissionsController::of(*view);
        if (controller)
            settleUntil([&] { return controller->hasLoadedStoredAutomationStatuses() && !controller->isRefreshingAutomationStatuses(); });
        return controller;
    }
    static std::optional<PermissionDisplayStatus> shown(const SettingsPermissionsController& controller, const QString& id)
    {
        for (const auto& item : controller.permissionSnapshot().automationItems)
            if (item.id == id)
                return item.status;
        return std::nullopt;
    }

    SettingsWindowService* service = nullptr;
    SettingsView* view = nullptr;
};

TEST_F(PermissionsDataStartup, ThePageShowsTheDemosStoredGrantsAndFollowsAChangeWhenTheProgramIsActiveAgain)
{
    SettingsPermissionsController* controller = openPermissionsPage();
    ASSERT_NE(controller, nullptr) << "attached to every settings view at start-up";
    ASSERT_TRUE(controller->hasLoadedStoredAutomationStatuses());

    // The demo keeps a database of the desktop's shape in its home, and the readers use it.
    const QString database = StoredAutomationPermissionReader::userDatabasePath(folders().demoHomeFolder());
    const auto stored = StoredAutomationPermissionReader::statuses(AppState::ownBundleIdentifier(), database);
    EXPECT_EQ(stored.value(chrome), TCCPermissionStatus::allowed);
    EXPECT_FALSE(stored.contains(safari)) << "an undecided grant has no row";
    EXPECT_EQ(TCCPermissionReader::configuration().databasePath, database);

    EXPECT_EQ(controller->storedAutomationStatuses().value(chrome), TCCPermissionStatus::allowed);
    EXPECT_EQ(shown(*controller, chrome), PermissionDisplayStatus::granted);
    EXPECT_EQ(shown(*controller, QStringLiteral("com.apple.finder")), PermissionDisplayStatus::granted);
    EXPECT_EQ(controller->permissionSnapshot().fullDiskAccess, PermissionDisplayStatus::granted);
    // Nothing watches while the desktop's settings program is not in front.
    EXPECT_FALSE(controller->watchLoops().isWaiting(SystemSettingsWatchLoops::Loop::fullDiskAccess));

    desktop->setAutomationPermission(chrome, platform::PermissionStatus::Denied);
    Q_EMIT view->programBecameActive();
    EXPECT_TRUE(settleUntil([&] { return shown(*controller, chrome) == PermissionDisplayStatus::denied; }));
    EXPECT_EQ(StoredAutomationPermissionReader::statuses(AppState::ownBundleIdentifier(), database).value(chrome),
              TCCPermissionStatus::denied);
}

TEST_F(PermissionsDataStartup, ARequestForAnUndecidedTargetAsksTheDesktopAndStoresTheAnswer)
{
    SettingsPermissionsController* controller = openPermissionsPage();
    ASSERT_NE(controller, nullptr);
    auto* alerts = delegate->findChild<SimulatedAutomationConsentAlert*>();
    ASSERT_NE(alerts, nullptr) << "the simulated desktop's prompt is joined at start-up";

    AutomationPermissionStatusItem item;
    item.id = safari;
    item.name = QStringLiteral("Safari");
    item.status = PermissionDisplayStatus::notGranted;
    controller->requestAutomationPermission(item);
    controller->requestAutomationPermission(item);
    EXPECT_EQ(controller->automationPermissionRequests(), QSet<QString>{safari}) << "one request per target";

    ASSERT_TRUE(settleUntil([&] { return alerts->alert(safari) != nullptr; })) << "the desktop asks the user";
    EXPECT_EQ(desktop->automationConsent().pendingPrompts(), QStringList{safari});
    ASSERT_TRUE(alerts->press(safari, true));
    ASSERT_TRUE(settleUntil([&] { return controller->automationPermissionRequests().isEmpty(); }));
    EXPECT_EQ(platform.permissions->automationStatus(safari), platform::PermissionStatus::Allowed);
    EXPECT_TRUE(settleUntil([&] { return shown(*controller, safari) == PermissionDisplayStatus::granted; }));
    EXPECT_TRUE(desktop->automationConsent().pendingPrompts().isEmpty());
}

TEST_F(PermissionsDataStartup, TheLoginItemsSheetOpensTheDesktopsLoginItemsPage)
{
    ASSERT_NE(openPermissionsPage(), nullptr);
    ASSERT_TRUE(view->services().showLoginItemsApprovalSheet) << "joined for every settings view";
    view->services().showLoginItemsApprovalSheet(view->window());
    QMessageBox* sheet = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (sheet = view->window()->findChild<QMessageBox*>()) != nullptr; }));
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : sheet->buttons())
        if (sheet->buttonRole(button) == QMessageBox::AcceptRole)
            open = button;
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_TRUE(settleUntil([&] { return !desktop->settingsPanes().openedPanes().isEmpty(); }));
    EXPECT_EQ(desktop->settingsPanes().openedPanes().last(), QStringLiteral("com.apple.LoginItems-Settings.extension"));
}

} // namespace permissions_data_startup_test
