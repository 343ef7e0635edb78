#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedSessionCommands.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace quaymark::settings_drawer_actions_test {

// Settings pages by id: which exist, which older pages exist, what was opened ("" for the start
// page) and an optional refusal text for every open.
class FakeSettingsPanes final : public platform::SettingsPanes {
public:
    QSet<QString> pages;
    QSet<QString> legacyPages;
    QStringList opened;
    std::optional<QString> refusal;

    bool supports(const QString& settingsID) const override { return pages.contains(settingsID); }
    bool hasLegacyPane(const QString& prefPaneName) const override { return legacyPages.contains(prefPaneName); }
    QCoro::Task<std::optional<QString>> open(const QString& settingsID) override
    {
        opened << settingsID;
        co_return refusal;
    }
    QCoro::Task<std::optional<QString>> openHome() override
    {
        opened << QString();
        co_return refusal;
    }
};

struct ShownAlert {
    QString title;
    QString message;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

// The actions on a simulated desktop (Accessibility trusted, System Events scriptable), with the
// recorder for the session commands, a manual scheduler for the permission checks and the 600 ms
// step, and alerts recorded (answered with `answer`'s button when it names one).
class SettingsDrawerActionsFixture : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // Everything new: a test that walks a table starts each row here.
    void fresh()
    {
        actions.reset();
        switches.reset();
        recentUse.reset();
        flow.reset();
        desktop = makeDesktop();
        fullDiskAccess = std::make_unique<FullDiskAccessSnapshotStore>();
        panes = std::make_shared<FakeSettingsPanes>();
        commands = std::make_shared<platform::SimulatedSessionCommands>();
        commandsOverride = nullptr;
        pagesOpened.clear();
        sideWindows.clear();
        alerts.clear();
        answer.clear();
        awake = false;
        animations = true;
        drawerClosings = searchMarks = 0;
        environment = std::make_shared<VeroVavoroEnvironment>();
        desktop->setAutomationPermission(QStringLiteral("com.apple.systemevents"), platform::PermissionStatus::Allowed);
        FullDiskAccessSnapshot snapshot;
        snapshot.effectiveState = FullDiskAccessEffectiveState::effective;
        snapshot.generation = 1;
        fullDiskAccess->apply(snapshot);
        const platform::Platform served = desktop->platform();
        flow = std::make_unique<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, fullDiskAccess.get(), &scheduler,
            [this](const PermissionActionRequest& request) { pagesOpened << request.featureName; }});
        environment->keepScreenAwake = {[this] { return awake; }, [this](bool on) -> QCoro::Task<std::optional<VeroVavoroError>> {
                                            awake = on;
                                            co_return std::nullopt;
                                        }};
        switches = std::make_unique<VeroVavoroService>(environment, scheduler.clock(), notifications);
        SettingsDrawerRecentUseTracker::Dependencies history;
        history.notifications = &notifications;
        history.clock = &scheduler.clock();
        recentUse = std::make_unique<SettingsDrawerRecentUseTracker>(std::move(history));
        makeActions(served.workspace);
    }

    void makeActions(std::shared_ptr<platform::Workspace> workspace)
    {
        SettingsDrawerActions::Dependencies d;
        d.veroVavoroes = switches.get();
        d.recentUse = recentUse.get();
        d.permissionFlow = flow.get();
        d.settingsPanes = panes;
        d.sessionCommands = commandsOverride ? commandsOverride : commands;
        d.workspace = std::move(workspace);
        d.openDefaultAppEditor = [this](double size) { sideWindows << QStringLiteral("editor %1").arg(size); };
        d.openMotionSettings = [this](double size) { sideWindows << QStringLiteral("motion %1").arg(size); };
        d.openBackgroundSoundsPicker = [this](double size) { sideWindows << QStringLiteral("sounds %1").arg(size); };
        d.runAlert = [this](QMessageBox& alert) {
            ShownAlert shown{alert.text(), alert.informativeText(), {}, alert.defaultButton() ? alert.defaultButton()->text() : QString(),
                             alert.escapeButton() ? alert.escapeButton()->text() : QString()};
            for (QAbstractButton* button : alert.buttons())
                shown.buttons << button->text();
            alerts.append(shown);
            for (QAbstractButton* button : alert.buttons()) {
                if (!answer.isEmpty() && button->text() == answer)
                    button->click();
            }
            return 0;
        };
        d.panelFontSize = [] { return 17.0; };
        d.animationsAllowed = [this] { return animations; };
        d.scheduler = &scheduler;
        actions = std::make_unique<SettingsDrawerActions>(std::move(d));
        actions->setCloseDrawer([this] { ++drawerClosings; });
        actions->setMarkSearchUsed([this] { ++searchMarks; });
    }

    // Lets the permission checks and the opening tasks finish.
    void settle()
    {
        for (int turn = 0; turn < 5; ++turn) {
            scheduler.runDue();
            QCoreApplication::processEvents();
        }
    }

    QStringList recentIDs() const
    {
        QStringList ids;
        for (const SettingsDrawerRecentUseEntry& entry : recentUse->currentEntries())
            ids << entry.itemID;
        return ids;
    }

    static SettingsDrawerItem tile(QString id, std::optional<SettingsDrawerAction> action, std::optional<QString> settingsID = std::nullopt,
                                   std::optional<QString> prefPane = std::nullopt)
    {
        SettingsDrawerItem item;
        item.id = id;
        item.title = QStringLiteral("Title of ") + id;
        item.action = std::move(action);
        item.settingsID = std::move(settingsID);
        item.prefPaneName = std::move(prefPane);
        return item;
    }
    static SettingsDrawerItem commandTile(SettingsDrawerAction::Kind kind)
    {
        static const QHash<SettingsDrawerAction::Kind, QString> ids{{SettingsDrawerAction::Kind::sleep, QStringLiteral("sleep")},
                                                                    {SettingsDrawerAction::Kind::restart, QStringLiteral("restart")},
                                                                    {SettingsDrawerAction::Kind::shutDown, QStringLiteral("shut-down")},
                                                                    {SettingsDrawerAction::Kind::lockScreen, QStringLiteral("lock-screen-action")}};
        return tile(ids.value(kind), SettingsDrawerAction::of(kind));
    }

    ManualScheduler scheduler;
    NotificationCenter notifications;
    static std::shared_ptr<platform::SimulatedDesktop> makeDesktop()
    {
        platform::SimulatedDesktopState state = desktopbuilder::trustedState();
        state.applications.append(desktopbuilder::app(0, QStringLiteral("com.apple.ActivityMonitor"), QStringLiteral("Activity Monitor"),
                                                      QStringLiteral("/System/Applications/Utilities/Activity Monitor.app")));
        return std::make_shared<platform::SimulatedDesktop>(std::move(state));
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<FullDiskAccessSnapshotStore> fullDiskAccess;
    std::unique_ptr<PermissionFlowCoordinator> flow;
    QStringList pagesOpened;
    std::shared_ptr<VeroVavoroEnvironment> environment;
    std::unique_ptr<VeroVavoroService> switches;
    bool awake = false;
    std::unique_ptr<SettingsDrawerRecentUseTracker> recentUse;
    std::shared_ptr<FakeSettingsPanes> panes;
    std::shared_ptr<platform::SimulatedSessionCommands> commands;
    std::shared_ptr<platform::SessionCommands> commandsOverride; // in place of the recorder
    std::unique_ptr<SettingsDrawerActions> actions;
    QStringList sideWindows;
    QList<ShownAlert> alerts;
    QString answer; // the button the next alerts are answered with
    bool animations = true;
    int drawerClosings = 0;
    int searchMarks = 0;
};

} // namespace quaymark::settings_drawer_actions_test
