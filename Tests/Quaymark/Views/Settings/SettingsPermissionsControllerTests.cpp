// The permission data of one settings view: one fresh-process sampling per permission at a time,
// one batch read of the Automation statuses at a time whose result a newer single read replaces,
// decided targets sent to the desktop's Automation page instead of being asked again, and an
// Allow answered in the program's own prompt resuming the waiting action even when the program
// holds no focus for the moment the prompt closes.
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/AppStateEnvironment.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace quaymark;

namespace settings_permissions_controller_test {

// Records the pages opened.
class RecordingPanes final : public platform::SettingsPanes {
public:
    bool supports(const QString&) const override { return true; }
    bool hasLegacyPane(const QString&) const override { return false; }
    QCoro::Task<std::optional<QString>> open(const QString& id) override
    {
        opened.append(id);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openHome() override { co_return std::nullopt; }
    QStringList opened;
};

bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return done();
}

struct Fixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop = desktopbuilder::make(desktopbuilder::trustedState());
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    SettingsNavigationState navigation;
    // Full Disk Access samplings wait until the test delivers them.
    std::vector<std::function<void()>> heldSamplings;
    std::atomic<int> freshReads{0};
    std::unique_ptr<FullDiskAccessGate> gate;
    FullDiskAccessSnapshotStore store;
    std::shared_ptr<RecordingPanes> panes = std::make_shared<RecordingPanes>();
    // The batch reads of the Automation statuses: each waits for `release`.
    std::mutex lock;
    int batchReads = 0;
    std::atomic<bool> release{false};
    QHash<QString, TCCPermissionStatus> batchAnswer;
    std::unique_ptr<SettingsView> view;
    SettingsPermissionsController* controller = nullptr;
    std::atomic<bool> active{true};
    std::function<AutomationPermissionSystemStatus(const QString&)> requestAutomation; // on a pool thread

    Fixture()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.runtime = &runtime;
        env.homeDirectory = folder.path();
        // The flow reads the desktop's own answers.
        PermissionFlowCoordinator::Dependencies flowDeps;
        flowDeps.scheduler = &scheduler;
        flowDeps.permissions = desktop->platform().permissions;
        flowDeps.accessibility = desktop->platform().accessibility;
        env.permissionFlow = std::make_shared<PermissionFlowCoordinator>(std::move(flowDeps));
        state = std::make_unique<AppState>(std::move(env));
        FullDiskAccessGate::Readers readers;
        readers.status = [] { return TCCPermissionStatus::allowed; };
        readers.fresh = [this] {
            ++freshReads;
            return TCCPermissionStatus::allowed;
        };
        readers.currentProcess = [] { return TCCPermissionStatus::allowed; };
        gate = std::make_unique<FullDiskAccessGate>(
            readers, scheduler.clock(),
            [this](QObject*, std::function<FullDiskAccessGate::Reading()> read, std::function<void(FullDiskAccessGate::Reading)> deliver) {
                heldSamplings.push_back([read = std::move(read), deliver = std::move(deliver)] { deliver(read()); });
            });
        navigation.setSelectedCategory(SettingsCategory::general);
        view = std::make_unique<SettingsView>(*state, navigation, SettingsPageRegistry{});
        SettingsPermissionsController::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.fullDiskAccessGate = gate.get();
        deps.fullDiskAccessStore = &store;
        deps.settingsPanes = panes;
        deps.workspace = desktop->platform().workspace;
        deps.readAutomationStatuses = [this](const QStringList&) {
            {
                std::lock_guard guard(lock);
                ++batchReads;
            }
            while (!release)
                QThread::msleep(1);
            std::lock_guard guard(lock);
            return batchAnswer;
        };
        deps.prepareTarget = [](QString) -> QCoro::Task<bool> { co_return true; };
        deps.refreshTarget = [](QString) -> QCoro::Task<TCCPermissionStatus> { co_return TCCPermissionStatus::denied; };
        deps.coordinator = state->permissionFlow();
        deps.isProgramActive = [this] { return active.load(); };
        deps.requestAutomation = [this](const QString& target) { return requestAutomation ? requestAutomation(target) : AutomationPermissionSystemStatus::unavailable; };
        controller = new SettingsPermissionsController(*view, deps);
    }
    ~Fixture()
    {
        release = true;
        for (auto& sampling : std::exchange(heldSamplings, {}))
            sampling();
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(10));
        QCoreApplication::processEvents();
    }
    int reads()
    {
        std::lock_guard guard(lock);
        return batchReads;
    }
};

// Sets `done` once the task ended. Its own frame holds the task and the flag: a lambda's captures
// would go with the lambda at the end of the statement that called it, while the task waits on.
QCoro::Task<void> markWhenDone(QCoro::Task<void> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

TEST(SettingsPermissionsController, SamplesFullDiskAccessOnceWhileASamplingRuns)
{
    Fixture f;
    bool firstDone = false, secondDone = false;
    auto first = markWhenDone(f.controller->refreshFullDiskAccessStatus(), firstDone);
    auto second = markWhenDone(f.controller->refreshFullDiskAccessStatus(), secondDone);
    ASSERT_EQ(f.heldSamplings.size(), 1u) << "the second refresh joins the first";
    EXPECT_FALSE(firstDone || secondDone);
    auto sampling = std::exchange(f.heldSamplings, {});
    sampling.front()();
    EXPECT_TRUE(firstDone && secondDone) << "both end with the one sampling";
    EXPECT_EQ(f.freshReads.load(), 1);
    EXPECT_EQ(f.store.effectiveState(), FullDiskAccessEffectiveState::effective);
    EXPECT_EQ(f.controller->permissionSnapshot().fullDiskAccess, PermissionDisplayStatus::granted);
    // Once it ended, the next refresh samples anew.
    auto third = f.controller->refreshFullDiskAccessStatus();
    EXPECT_EQ(f.heldSamplings.size(), 1u);
}

TEST(SettingsPermissionsController, OneBatchAtATimeAndASingleReadWinsOverAnOlderBatch)
{
    Fixture f;
    const QString safari = QStringLiteral("com.apple.Safari");
    {
        std::lock_guard guard(f.lock);
        f.batchAnswer = {{safari, TCCPermissionStatus::allowed}};
    }
    bool secondReturned = false;
    auto batch = f.controller->refreshStoredAutomationStatuses(false);
    ASSERT_TRUE(waitUntil([&] { return f.reads() == 1; }));
    EXPECT_TRUE(f.controller->isRefreshingAutomationStatuses());
    auto again = markWhenDone(f.controller->refreshStoredAutomationStatuses(false), secondReturned);
    EXPECT_TRUE(secondReturned) << "a batch asked for meanwhile returns at once";

    AutomationPermissionStatusItem item{safari, QStringLiteral("Safari"), QImage(), PermissionDisplayStatus::unknown};
    f.controller->refreshAutomationPermission(item);
    ASSERT_TRUE(waitUntil([&] { return f.controller->automationPermissionRequests().isEmpty(); }));
    EXPECT_EQ(f.controller->storedAutomationStatuses().value(safari), TCCPermissionStatus::denied);

    f.release = true;
    ASSERT_TRUE(waitUntil([&] { return !f.controller->isRefreshingAutomationStatuses(); }));
    EXPECT_EQ(f.controller->storedAutomationStatuses().value(safari), TCCPermissionStatus::denied)
        << "the batch that started before the single read is dropped";
    EXPECT_EQ(f.reads(), 1);
}

TEST(SettingsPermissionsController, ADecidedTargetOpensTheAutomationPageInsteadOfAsking)
{
    const struct {
        PermissionDisplayStatus status;
        bool opensPage;
    } cases[] = {{PermissionDisplayStatus::granted, true},
                 {PermissionDisplayStatus::denied, true},
                 {PermissionDisplayStatus::needsRestart, true},
                 {PermissionDisplayStatus::notGranted, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.status));
        Fixture f;
        f.release = true;
        AutomationPermissionStatusItem item{QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), QImage(), c.status};
        f.controller->requestAutomationPermission(item);
        if (c.opensPage) {
            EXPECT_TRUE(f.controller->automationPermissionRequests().isEmpty());
            EXPECT_EQ(f.panes->opened, QStringList{SettingsPermissionsController::automationPaneID});
        } else {
            EXPECT_EQ(f.controller->automationPermissionRequests().size(), 1);
            ASSERT_TRUE(waitUntil([&] { return f.controller->automationPermissionRequests().isEmpty(); }));
        }
    }
}

TEST(SettingsPermissionsController, AnAllowAnsweredInTheProgramsOwnPromptResumesTheActionOnceWhateverHoldsTheFocusAfter)
{
    const QString safari = QStringLiteral("com.apple.Safari");
    const struct {
        bool activeWhenAsked;
        bool activeWhenAnswered;
        int runs;
    } cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "active when asked " << c.activeWhenAsked << ", when answered " << c.activeWhenAnswered);
        Fixture f;
        f.release = true;
        f.desktop->setAutomationPermission(safari, platform::PermissionStatus::NotDetermined);
        int ran = 0;
        f.state->runAfterAutomationPermission(QStringLiteral("Reload Tabs"), QStringLiteral("Safari"), safari,
                                              PermissionResumePolicy::automaticOnce, {}, {}, [&] { ++ran; });
        ASSERT_TRUE(waitUntil([&] {
            f.scheduler.advance(Duration(0));
            return f.state->permissionFlow()->presentation().has_value();
        })) << "the action was not held for the permission";
        // The user allows in the prompt; it closes, and the focus may not be back yet.
        f.requestAutomation = [&](const QString& target) {
            f.desktop->setAutomationPermission(target, platform::PermissionStatus::Allowed);
            f.active = c.activeWhenAnswered;
            return AutomationPermissionSystemStatus::allowed;
        };
        f.active = c.activeWhenAsked;
        f.controller->requestAutomationPermission(
            AutomationPermissionStatusItem{safari, QStringLiteral("Safari"), QImage(), PermissionDisplayStatus::notGranted});
        ASSERT_TRUE(waitUntil([&] {
            f.scheduler.advance(Duration(0));
            return !f.state->permissionFlow()->pendingRequest().has_value();
        })) << "the request was never answered";
        EXPECT_EQ(ran, c.runs);
    }
}

TEST(SettingsPermissionsController, AGateGoneBeforeTheWindowIsNoLongerAsked)
{
    // The window may outlive the program's services (it closes last); a refresh after they went
    // finds none instead of a freed one.
    Fixture f;
    f.gate.reset();
    auto refresh = f.controller->refreshFullDiskAccessStatus();
    EXPECT_TRUE(f.heldSamplings.empty());
    EXPECT_EQ(f.freshReads.load(), 0);
    EXPECT_TRUE(waitUntil([&] { return refresh.isReady(); }));
}

} // namespace settings_permissions_controller_test
