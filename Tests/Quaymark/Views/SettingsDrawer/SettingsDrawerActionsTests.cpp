#include "Quaymark/Views/SettingsDrawer/SettingsDrawerActionsFixture.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/QtPrinters.hpp"

using namespace quaymark;
using namespace quaymark::settings_drawer_actions_test;
using Kind = SettingsDrawerAction::Kind;
using platform::SessionCommand;
using platform::SessionCommandFailure;

namespace {

TEST_F(SettingsDrawerActionsFixture, EachKindOfTileDoesItsOwnThingAndIsRememberedAsUsed)
{
    struct Case {
        SettingsDrawerItem item;
        QString answer; // the confirmation's button
        int closings;
        int searchMarks;
        QStringList opened;
        QStringList sideWindows;
        QList<SessionCommand> taken;
        bool switchedOn;
    };
    const Case cases[] = {
        {tile(QStringLiteral("keep-awake"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::keepScreenAwake)), {}, 0, 0, {}, {}, {}, true},
        {tile(QStringLiteral("bluetooth"), std::nullopt, QStringLiteral("bluetooth")), {}, 1, 1, {QStringLiteral("bluetooth")}, {}, {}, false},
        {tile(QStringLiteral("system-settings"), SettingsDrawerAction::of(Kind::openSystemSettingsHome)), {}, 0, 1, {QString()}, {}, {}, false},
        {tile(QStringLiteral("default-apps"), SettingsDrawerAction::of(Kind::openDefaultAppEditor)), {}, 1, 1, {}, {QStringLiteral("editor 17")}, {}, false},
        {commandTile(Kind::sleep), {}, 0, 1, {}, {}, {SessionCommand::sleep}, false},
        {commandTile(Kind::lockScreen), {}, 0, 1, {}, {}, {SessionCommand::lockScreen}, false},
        {commandTile(Kind::restart), QStringLiteral("Restart"), 0, 1, {}, {}, {SessionCommand::restart}, false},
        {commandTile(Kind::shutDown), QStringLiteral("Shut Down"), 0, 1, {}, {}, {SessionCommand::shutDown}, false},
    };
    for (const Case& c : cases) {
        fresh();
        panes->pages = {QStringLiteral("bluetooth")};
        answer = c.answer;
        actions->handleItemTap(c.item);
        settle();
        const std::string what = c.item.id.toStdString();
        EXPECT_EQ(recentIDs(), QStringList{c.item.id}) << what;
        EXPECT_EQ(drawerClosings, c.closings) << what;
        EXPECT_EQ(searchMarks, c.searchMarks) << what;
        EXPECT_EQ(panes->opened, c.opened) << what;
        EXPECT_EQ(sideWindows, c.sideWindows) << what;
        EXPECT_EQ(commands->taken(), c.taken) << what;
        if (c.switchedOn) {
            EXPECT_TRUE(waitUntil([&] { return awake; })) << what;
        }
        EXPECT_EQ(awake, c.switchedOn) << what;
        // Restart and shut down asked first; nothing else showed an alert.
        EXPECT_EQ(alerts.size(), c.answer.isEmpty() ? 0 : 1) << what;
    }
}

TEST_F(SettingsDrawerActionsFixture, AnApplicationTileOpensTheApplicationAndStaysOpen)
{
    const QString path = QStringLiteral("/System/Applications/Utilities/Activity Monitor.app");
    actions->handleItemTap(tile(QStringLiteral("activity-monitor"), SettingsDrawerAction::openApplication(path)));
    ASSERT_TRUE(waitUntil([&] {
        const auto running = desktop->platform().workspace->runningApplications();
        return std::any_of(running.begin(), running.end(), [](const auto& app) { return app.bundleIdentifier == QStringLiteral("com.apple.ActivityMonitor"); });
    }));
    EXPECT_EQ(drawerClosings, 0);
    EXPECT_EQ(searchMarks, 1);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(SettingsDrawerActionsFixture, FailuresEndInOneAlertEach)
{
    struct Case {
        const char* what;
        SettingsDrawerItem item;
        bool withPanes;
        std::optional<QString> refusal;
        QString title;
        QString message;
        QStringList opened;
    };
    const QString title = QStringLiteral("Couldn’t Open Title of x");
    const Case cases[] = {
        {"no destination", tile(QStringLiteral("x"), std::nullopt), true, {}, title, QStringLiteral("This button isn’t linked to a setting."), {}},
        {"unknown page, no older page", tile(QStringLiteral("x"), std::nullopt, QStringLiteral("gone"), QStringLiteral("Gone.prefPane")), true, {}, title,
         QStringLiteral("This setting isn’t available on this Mac."), {}},
        {"the page refuses", tile(QStringLiteral("x"), std::nullopt, QStringLiteral("bluetooth")), true, QStringLiteral("exit 3"), title,
         QStringLiteral("macOS couldn’t open this setting."), {QStringLiteral("bluetooth")}},
        {"no settings program", tile(QStringLiteral("x"), std::nullopt, QStringLiteral("bluetooth")), false, {}, title,
         QStringLiteral("System Settings is unavailable on this Mac."), {}},
        {"the start page refuses", tile(QStringLiteral("x"), SettingsDrawerAction::of(Kind::openSystemSettingsHome)), true, QStringLiteral("no"),
         QStringLiteral("Couldn’t Open System Settings"), QStringLiteral("macOS couldn’t open this setting."), {QString()}},
        {"no such application", tile(QStringLiteral("x"), SettingsDrawerAction::openApplication(QStringLiteral("/nowhere/None.app"))), true, {},
         QStringLiteral("App Not Found"), QStringLiteral("This app is not available on this Mac: /nowhere/None.app"), {}},
    };
    for (const Case& c : cases) {
        fresh();
        panes->pages = {QStringLiteral("bluetooth")};
        panes->refusal = c.refusal;
        if (!c.withPanes) {
            panes = nullptr;
            makeActions(desktop->platform().workspace);
        }
        actions->handleItemTap(c.item);
        ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); })) << c.what;
        settle();
        ASSERT_EQ(alerts.size(), 1) << c.what;
        EXPECT_EQ(alerts[0].title, c.title) << c.what;
        EXPECT_EQ(alerts[0].message, c.message) << c.what;
        EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")}) << c.what;
        if (panes) {
            EXPECT_EQ(panes->opened, c.opened) << c.what;
        }
        EXPECT_EQ(recentIDs(), QStringList{QStringLiteral("x")}) << c.what << ": the use stays recorded";
    }
}

TEST_F(SettingsDrawerActionsFixture, AnOlderPageOpensWhenTheNewOneIsMissing)
{
    panes->legacyPages = {QStringLiteral("Mouse.prefPane")};
    actions->handleItemTap(tile(QStringLiteral("mouse"), std::nullopt, QStringLiteral("com.apple.Mouse-Settings.extension"), QStringLiteral("Mouse.prefPane")));
    settle();
    EXPECT_EQ(panes->opened, QStringList{QStringLiteral("Mouse.prefPane")});
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(drawerClosings, 1);
}

TEST_F(SettingsDrawerActionsFixture, AnImmediateTileIsActiveForSixHundredMillisecondsUnlessAnotherTakesOver)
{
    QList<std::pair<std::optional<QString>, bool>> heard;
    QObject::connect(actions.get(), &SettingsDrawerActions::activeImmediateActionChanged,
                     [&](const std::optional<QString>& id, bool animated) { heard.append({id, animated}); });
    const auto active = [&] { return actions->activeImmediateActionID(); };
    const QString sleepID = QStringLiteral("sleep");
    const QString lockID = QStringLiteral("lock-screen-action");

    actions->handleItemTap(commandTile(Kind::sleep));
    EXPECT_EQ(active(), sleepID);
    scheduler.advance(std::chrono::milliseconds(300));
    actions->handleItemTap(commandTile(Kind::lockScreen));
    EXPECT_EQ(active(), lockID);
    scheduler.advance(std::chrono::milliseconds(300)); // the sleep tile's step: not its id any more
    EXPECT_EQ(active(), lockID);
    scheduler.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(active(), lockID);
    animations = false;
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(active(), std::nullopt);
    const QList<std::pair<std::optional<QString>, bool>> expected{{sleepID, true}, {lockID, true}, {std::nullopt, false}};
    EXPECT_EQ(heard, expected);

    // The same tile twice: cleared 600 ms after the first.
    actions->handleItemTap(commandTile(Kind::sleep));
    scheduler.advance(std::chrono::milliseconds(400));
    actions->handleItemTap(commandTile(Kind::sleep));
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(active(), std::nullopt);
    // The switch of the active tile shows on, the others off.
    actions->handleItemTap(commandTile(Kind::restart));
    const SettingsDrawerItem restart = commandTile(Kind::restart);
    EXPECT_TRUE(actions->tileSwitchState(restart, active() == restart.id)->isOn);
    EXPECT_FALSE(actions->tileSwitchState(commandTile(Kind::sleep), active() == sleepID)->isOn);
}

TEST_F(SettingsDrawerActionsFixture, SwitchStatesAndMenuTitlesFollowTheAction)
{
    switches->refresh(true);
    ASSERT_TRUE(waitUntil([&] { return !switches->isRefreshing(); }, 30000));
    const VeroVavoroState awakeState = switches->state(VeroVavoroKind::keepScreenAwake);
    struct Case {
        SettingsDrawerItem item;
        bool isActionActive;
        std::optional<SettingsDrawerTileSwitchState> state;
        QString menuTitle;
    };
    const Case cases[] = {
        {commandTile(Kind::shutDown), true, SettingsDrawerTileSwitchState{true, false, false, true}, QStringLiteral("Open")},
        {commandTile(Kind::sleep), false, SettingsDrawerTileSwitchState{false, false, false, true}, QStringLiteral("Open")},
        {tile(QStringLiteral("keep-awake"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::keepScreenAwake)), true,
         SettingsDrawerTileSwitchState{awakeState.isOn, awakeState.isLoading, awakeState.isBusy, awakeState.isAvailable}, QStringLiteral("Toggle")},
        {tile(QStringLiteral("bluetooth"), std::nullopt, QStringLiteral("bluetooth")), true, std::nullopt, QStringLiteral("Open")},
        {tile(QStringLiteral("default-apps"), SettingsDrawerAction::of(Kind::openDefaultAppEditor)), false, std::nullopt, QStringLiteral("Open")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actions->tileSwitchState(c.item, c.isActionActive), c.state) << c.item.id.toStdString();
        EXPECT_EQ(SettingsDrawerActions::contextMenuPrimaryTitle(c.item), c.menuTitle) << c.item.id.toStdString();
    }

    // A switch whose state was never read: loading, not busy, off and enabled.
    switches.reset();
    makeActions(desktop->platform().workspace);
    const auto unread = actions->tileSwitchState(tile(QStringLiteral("mute"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::mute)), false);
    EXPECT_EQ(unread, (SettingsDrawerTileSwitchState{false, true, false, true}));
    EXPECT_EQ(SettingsDrawerActions::veroVavoroItem(VeroVavoroKind::mute)->kind, VeroVavoroKind::mute);
}

TEST_F(SettingsDrawerActionsFixture, ThreeKindsOfTileCarryAGearThatOpensTheirSettings)
{
    struct Case {
        SettingsDrawerItem item;
        QString label; // empty: no gear
        QStringList sideWindows;
        QStringList opened;
    };
    const Case cases[] = {
        {tile(QStringLiteral("sounds"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::backNoises)), QStringLiteral("Open Background Sounds Settings"),
         {QStringLiteral("sounds 17")}, {}},
        {tile(QStringLiteral("motion"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::reduceSystemMotion)), QStringLiteral("Configure Reduce System Motion"),
         {QStringLiteral("motion 17")}, {}},
        {commandTile(Kind::lockScreen), QStringLiteral("Open Lock Screen Settings"), {}, {QStringLiteral("com.apple.Lock-Screen-Settings.extension")}},
        {commandTile(Kind::sleep), {}, {}, {}},
        {tile(QStringLiteral("mute"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::mute)), {}, {}, {}},
        {tile(QStringLiteral("bluetooth"), std::nullopt, QStringLiteral("bluetooth")), {}, {}, {}},
    };
    for (const Case& c : cases) {
        fresh();
        panes->pages = {QStringLiteral("com.apple.Lock-Screen-Settings.extension")};
        QWidget parent;
        QAbstractButton* gear = actions->settingsButton(c.item, &parent);
        const std::string what = c.item.id.toStdString();
        if (c.label.isEmpty()) {
            EXPECT_EQ(gear, nullptr) << what;
            continue;
        }
        ASSERT_NE(gear, nullptr) << what;
        EXPECT_EQ(gear->parent(), &parent);
        EXPECT_EQ(gear->accessibleName(), c.label) << what;
        gear->click();
        settle();
        EXPECT_EQ(recentIDs(), QStringList{c.item.id}) << what;
        EXPECT_EQ(drawerClosings, 1) << what;
        EXPECT_EQ(searchMarks, 0) << what << ": a gear leaves the search alone";
        EXPECT_EQ(sideWindows, c.sideWindows) << what;
        EXPECT_EQ(panes->opened, c.opened) << what;
        EXPECT_TRUE(commands->taken().isEmpty()) << what << ": the tile's own action did not run";
        EXPECT_EQ(actions->activeImmediateActionID(), std::nullopt) << what;
    }
}

TEST_F(SettingsDrawerActionsFixture, CommandsWaitForTheirPermissionsBeforeTheQuestion)
{
    struct Case {
        Kind kind;
        bool revokeAccessibility;
        bool revokeAutomation;
        QList<QuaymarkPermission> permissions;
        PermissionResumePolicy policy;
        SessionCommand command;
        QString actionName;
    };
    const QuaymarkPermission systemEvents = QuaymarkPermission::automation(QStringLiteral("com.apple.systemevents"), QStringLiteral("System Events"));
    const QuaymarkPermission accessibility = QuaymarkPermission::accessibility();
    const Case cases[] = {
        {Kind::sleep, true, false, {accessibility, systemEvents}, PermissionResumePolicy::automaticOnce, SessionCommand::sleep, QStringLiteral("Sleep")},
        {Kind::sleep, false, true, {accessibility, systemEvents}, PermissionResumePolicy::automaticOnce, SessionCommand::sleep, QStringLiteral("Sleep")},
        {Kind::lockScreen, true, false, {accessibility}, PermissionResumePolicy::automaticOnce, SessionCommand::lockScreen, QStringLiteral("Lock Screen")},
        {Kind::shutDown, false, true, {systemEvents}, PermissionResumePolicy::manualRetry, SessionCommand::shutDown, QStringLiteral("Shut Down")},
        {Kind::restart, false, true, {systemEvents}, PermissionResumePolicy::manualRetry, SessionCommand::restart, QStringLiteral("Restart")},
    };
    for (const Case& c : cases) {
        fresh();
        answer = c.actionName;
        if (c.revokeAccessibility)
            desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
        if (c.revokeAutomation)
            desktop->setAutomationPermission(QStringLiteral("com.apple.systemevents"), platform::PermissionStatus::Denied);
        const SettingsDrawerItem item = commandTile(c.kind);
        actions->handleItemTap(item);
        settle();
        const std::string what = item.id.toStdString();
        EXPECT_EQ(pagesOpened.size(), 1) << what << ": the permissions page, once";
        EXPECT_TRUE(alerts.isEmpty()) << what << ": the permissions come before the question";
        EXPECT_TRUE(commands->taken().isEmpty()) << what;
        // The request waiting in the flow names the command and how it comes back.
        ASSERT_TRUE(flow->pendingRequest()) << what;
        EXPECT_EQ(flow->pendingRequest()->featureName, c.actionName) << what;
        EXPECT_EQ(pagesOpened, QStringList{c.actionName}) << what;
        EXPECT_EQ(flow->pendingRequest()->permissions, c.permissions) << what;
        EXPECT_EQ(flow->pendingRequest()->resumePolicy, c.policy) << what;

        // Granted and tapped again: asked where it asks, then run once.
        desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
        desktop->setAutomationPermission(QStringLiteral("com.apple.systemevents"), platform::PermissionStatus::Allowed);
        actions->handleItemTap(item);
        settle();
        EXPECT_EQ(alerts.size(), c.policy == PermissionResumePolicy::manualRetry ? 1 : 0) << what;
        EXPECT_EQ(commands->taken(), QList<SessionCommand>{c.command}) << what;
    }
}

TEST_F(SettingsDrawerActionsFixture, SleepHeldForItsPermissionsRunsOnceTheyAreGranted)
{
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    actions->handleItemTap(commandTile(Kind::sleep));
    settle();
    EXPECT_TRUE(commands->taken().isEmpty());
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    settle();
    EXPECT_EQ(commands->taken(), QList<SessionCommand>{SessionCommand::sleep}) << "without a further tap";
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    settle();
    EXPECT_EQ(commands->taken().size(), 1) << "once";
}

TEST_F(SettingsDrawerActionsFixture, TheConfirmationDefaultsToCancelAndCancelRunsNothing)
{
    answer = QStringLiteral("Cancel");
    actions->handleItemTap(commandTile(Kind::restart));
    settle();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Confirm Restart?"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("This action affects the entire Mac and will continue only after you confirm."));
    QStringList buttons = alerts[0].buttons;
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Restart")}));
    EXPECT_EQ(alerts[0].defaultButton, QStringLiteral("Cancel")) << "Return keeps the machine running";
    EXPECT_EQ(alerts[0].escapeButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(commands->taken().isEmpty());
    // Dismissed without an answer: nothing either.
    answer.clear();
    actions->handleItemTap(commandTile(Kind::shutDown));
    settle();
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_TRUE(commands->taken().isEmpty());
}

TEST_F(SettingsDrawerActionsFixture, ACommandTheSystemRefusesIsReportedWithTheSystemsText)
{
    struct Case {
        const char* what;
        std::optional<SessionCommandFailure> failure; // none: no session commands at all
        QString title;
        QString message;
    };
    const Case cases[] = {
        {"no service", SessionCommandFailure{SessionCommandFailure::Kind::notStarted, QStringLiteral("No logind here")},
         QStringLiteral("Couldn’t Start Sleep"), QStringLiteral("No logind here")},
        {"no service, no text", SessionCommandFailure{SessionCommandFailure::Kind::notStarted, {}}, QStringLiteral("Couldn’t Start Sleep"),
         QStringLiteral("No system service is there to take this command.")},
        {"refused", SessionCommandFailure{SessionCommandFailure::Kind::failed, QStringLiteral("  Not allowed here.\n")},
         QStringLiteral("Sleep Wasn’t Completed"), QStringLiteral("Not allowed here.")},
        {"refused, no text", SessionCommandFailure{SessionCommandFailure::Kind::failed, QStringLiteral(" \n")}, QStringLiteral("Sleep Wasn’t Completed"),
         QStringLiteral("The system gave no reason.")},
        {"no commands", std::nullopt, QStringLiteral("Couldn’t Start Sleep"), QStringLiteral("No system service is there to take this command.")},
    };
    for (const Case& c : cases) {
        fresh();
        if (c.failure) {
            commands->fail(SessionCommand::sleep, c.failure);
        } else {
            commands = nullptr;
            makeActions(desktop->platform().workspace);
        }
        actions->handleItemTap(commandTile(Kind::sleep));
        settle();
        ASSERT_EQ(alerts.size(), 1) << c.what;
        EXPECT_EQ(alerts[0].title, c.title) << c.what;
        EXPECT_EQ(alerts[0].message, c.message) << c.what;
    }
}

// The system refuses the command for lack of its permission, which it revokes on the way (as
// when the user turned it off after the check).
class RefusingSessionCommands final : public platform::SessionCommands {
public:
    explicit RefusingSessionCommands(std::function<void()> revoke) : m_revoke(std::move(revoke)) {}
    int runs = 0;
    QCoro::Task<std::optional<SessionCommandFailure>> run(SessionCommand) override
    {
        ++runs;
        m_revoke();
        co_return SessionCommandFailure{SessionCommandFailure::Kind::permissionDenied, QStringLiteral("-1743")};
    }

private:
    std::function<void()> m_revoke;
};

TEST_F(SettingsDrawerActionsFixture, ACommandRefusedForLackOfPermissionShowsThePermissionsPageNotAnAlert)
{
    auto refusing = std::make_shared<RefusingSessionCommands>(
        [this] { desktop->setAutomationPermission(QStringLiteral("com.apple.systemevents"), platform::PermissionStatus::Denied); });
    commandsOverride = refusing;
    makeActions(desktop->platform().workspace);
    actions->handleItemTap(commandTile(Kind::sleep));
    settle();
    EXPECT_EQ(refusing->runs, 1);
    EXPECT_EQ(pagesOpened, QStringList{QStringLiteral("Sleep")});
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_TRUE(flow->pendingRequest());
    EXPECT_EQ(flow->pendingRequest()->resumePolicy, PermissionResumePolicy::manualRetry);
    // Granted again: the refused command is not sent again by itself.
    desktop->setAutomationPermission(QStringLiteral("com.apple.systemevents"), platform::PermissionStatus::Allowed);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    settle();
    EXPECT_EQ(refusing->runs, 1);
}

} // namespace
