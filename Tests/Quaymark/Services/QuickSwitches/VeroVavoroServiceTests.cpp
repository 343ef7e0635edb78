#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/QuickSwitches/Shell.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/QuickSwitches/ScriptedSwitchRunner.hpp"
#include "Support/OwnPreferenceFolder.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::quick_switch_test;
namespace op = quaymark::platform::ScriptOperation;

namespace vero_vavoro_service_test {

QCoro::Task<std::optional<VeroVavoroError>> store(bool* target, bool on)
{
    *target = on;
    co_return std::nullopt;
}

class VeroVavoroServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tool.ok);
        ASSERT_TRUE(dir.isValid());
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        environment->scriptRunner = runner;
        environment->runtimeStore = runtime.get();
        environment->keepScreenAwake = {[this] { return awake; }, [this](bool on) { return store(&awake, on); }};
        environment->restartProcess = [this](const QString& name) { restarted.append(name); };
        service = std::make_unique<VeroVavoroService>(environment, clock, notifications);
        QObject::connect(service.get(), &VeroVavoroService::statesChanged, [this] { ++publications; });
    }

    void TearDown() override
    {
        for (QMessageBox* box : shownAlertBoxes())
            box->close();
        service.reset();
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
    }

    bool settled() { return waitUntil([&] { return !service->isRefreshing(); }, 30000); }
    bool idle(VeroVavoroKind kind)
    {
        return waitUntil([&] { return !service->state(kind).isBusy && !service->state(kind).isLoading; }, 30000);
    }
    int loads() const { return runner->count(op::volumeOutputMuted); }

    quaymark::testing::OwnPreferenceFolder tool;
    QTemporaryDir dir;
    ManualClock clock;
    NotificationCenter notifications;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::shared_ptr<ScriptedSwitchRunner> runner = std::make_shared<ScriptedSwitchRunner>();
    std::shared_ptr<VeroVavoroEnvironment> environment = std::make_shared<VeroVavoroEnvironment>();
    std::unique_ptr<VeroVavoroService> service;
    // The alerts the service put on screen: their title and message.
    static QList<QMessageBox*> shownAlertBoxes()
    {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                boxes.append(box);
        return boxes;
    }
    static QList<std::pair<QString, QString>> alerts()
    {
        QList<std::pair<QString, QString>> shown;
        for (QMessageBox* box : shownAlertBoxes())
            shown.append({box->text(), box->informativeText()});
        return shown;
    }
    QStringList restarted;
    bool awake = false;
    int publications = 0;
    QList<bool> dockWrites;
};

TEST_F(VeroVavoroServiceTest, ARefreshWithoutForceWaitsThreeSecondsAfterTheLastOne)
{
    service->refresh(false);
    ASSERT_TRUE(settled());
    ASSERT_EQ(loads(), 1);
    clock.advance(std::chrono::milliseconds(2999));
    service->refresh(false);
    EXPECT_FALSE(service->isRefreshing());
    clock.advance(std::chrono::milliseconds(1));
    service->refresh(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(loads(), 2);
}

// Forced requests during a load make exactly one more load; unforced ones are dropped; each load
// publishes the map twice (all loading, then all results).
TEST_F(VeroVavoroServiceTest, RequestsDuringALoadCoalesce)
{
    runner->hold(op::volumeOutputMuted);
    service->refresh(true);
    ASSERT_TRUE(service->isRefreshing());
    EXPECT_EQ(publications, 1);
    for (int i = 0; i < 3; ++i)
        service->refresh(true);
    service->refresh(false);
    ASSERT_TRUE(waitUntil([&] { return loads() == 1; }));
    runner->release(op::volumeOutputMuted);
    ASSERT_TRUE(waitUntil([&] { return loads() == 2 && !service->isRefreshing(); }, 30000));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(publications, 4);
    for (VeroVavoroKind kind : allVeroVavoroKinds)
        EXPECT_FALSE(service->state(kind).isLoading) << qPrintable(toRaw(kind));
}

// A refresh that ends while a change runs leaves the change its busy flag and requested state,
// so the switch cannot be flipped a second time meanwhile.
TEST_F(VeroVavoroServiceTest, ABusySwitchKeepsItsChangeThroughAFullRefresh)
{
    service->refresh(true);
    ASSERT_TRUE(settled());
    runner->hold(op::volumeSetOutputMuted);
    service->toggle(VeroVavoroKind::mute);
    ASSERT_TRUE(waitUntil([&] { return runner->count(op::volumeSetOutputMuted) == 1; }));
    service->refresh(true);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(service->state(VeroVavoroKind::mute).isBusy);
    EXPECT_TRUE(service->state(VeroVavoroKind::mute).isOn);
    service->toggle(VeroVavoroKind::mute);
    runner->answers.insert(op::volumeOutputMuted, QStringLiteral("true\n"));
    runner->release(op::volumeSetOutputMuted);
    ASSERT_TRUE(idle(VeroVavoroKind::mute));
    EXPECT_EQ(runner->count(op::volumeSetOutputMuted), 1);
    EXPECT_TRUE(service->state(VeroVavoroKind::mute).isOn);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(VeroVavoroServiceTest, AFailedChangeShowsTheAlertAndTheStateTheSystemReports)
{
    service->refresh(true);
    ASSERT_TRUE(settled());
    runner->answers.insert(op::volumeSetOutputMuted,
                           std::unexpected(platform::ScriptError{platform::ScriptErrorKind::ExitStatus, 1, QStringLiteral("execution error: boom (-50)")}));
    service->toggle(VeroVavoroKind::mute);
    ASSERT_TRUE(idle(VeroVavoroKind::mute));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].first, QStringLiteral("Couldn’t change Mute"));
    EXPECT_EQ(alerts()[0].second, QStringLiteral("execution error: boom (-50)"));
    const VeroVavoroState mute = service->state(VeroVavoroKind::mute);
    EXPECT_FALSE(mute.isOn);
    EXPECT_TRUE(mute.isAvailable);
    EXPECT_EQ(mute.errorMessage, QStringLiteral("execution error: boom (-50)"));
}

// A switch whose owner is missing reads unavailable with a text, and a toggle of it does nothing;
// one whose owner is there changes through it.
TEST_F(VeroVavoroServiceTest, UnavailableSwitchesIgnoreTogglesAndOwnedOnesChangeThroughTheirOwner)
{
    service->refresh(true);
    ASSERT_TRUE(settled());
    const VeroVavoroState motion = service->state(VeroVavoroKind::reduceSystemMotion);
    EXPECT_FALSE(motion.isAvailable);
    EXPECT_FALSE(motion.info.isEmpty());
    service->toggle(VeroVavoroKind::reduceSystemMotion);
    EXPECT_EQ(service->state(VeroVavoroKind::reduceSystemMotion), motion);

    service->toggle(VeroVavoroKind::keepScreenAwake);
    ASSERT_TRUE(idle(VeroVavoroKind::keepScreenAwake));
    EXPECT_TRUE(awake);
    EXPECT_TRUE(service->state(VeroVavoroKind::keepScreenAwake).isOn);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(VeroVavoroServiceTest, AnExternalChangeForcesARefresh)
{
    service->refresh(true);
    ASSERT_TRUE(settled());
    notifications.post(VeroVavoroService::externalStateDidChange);
    ASSERT_TRUE(waitUntil([&] { return loads() == 2 && !service->isRefreshing(); }, 30000));
}

// Only the latest Dock re-read publishes; one that ends during a Dock change leaves it busy.
TEST_F(VeroVavoroServiceTest, DockRereadsPublishOnlyTheLatestAndNeverOverABusyChange)
{
    tool.setValue(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), "1");
    service->refreshDockAutoHide();
    service->refreshDockAutoHide();
    ASSERT_TRUE(waitUntil([&] { return !service->state(VeroVavoroKind::autohideDock).isLoading; }, 30000));
    EXPECT_TRUE(service->state(VeroVavoroKind::autohideDock).isOn);

    environment->dockAutoHideSetter = [](bool) {};
    tool.setValue(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), "0");
    service->setDockAutoHide(false);
    EXPECT_TRUE(service->state(VeroVavoroKind::autohideDock).isBusy);
    service->refreshDockAutoHide(); // ignored while busy
    ASSERT_TRUE(idle(VeroVavoroKind::autohideDock));
    EXPECT_FALSE(service->state(VeroVavoroKind::autohideDock).isOn);
}

// Choosing auto-hide while the program hides the Dock restores it first; a failed restore
// writes nothing and says so.
TEST_F(VeroVavoroServiceTest, AFailedDockRestoreLeavesAutoHideUnwritten)
{
    environment->dockAutoHideSetter = [this](bool on) { dockWrites.append(on); };
    environment->isSystemDockDisabled = [] { return true; };
    environment->restoreSystemDock = [] { return false; };
    service->setDockAutoHide(true);
    ASSERT_TRUE(idle(VeroVavoroKind::autohideDock));
    EXPECT_TRUE(dockWrites.isEmpty());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].first, QStringLiteral("Couldn’t change System Dock"));
    EXPECT_EQ(alerts()[0].second, QStringLiteral("Couldn't restore the system Dock. Please try again."));

    environment->restoreSystemDock = [] { return true; };
    service->setDockAutoHide(true);
    ASSERT_TRUE(idle(VeroVavoroKind::autohideDock));
    EXPECT_EQ(dockWrites, QList<bool>{true});
}

} // namespace vero_vavoro_service_test
