#include "App/AppDelegate.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "Support/OwnUserFolders.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include "Support/InlineExecutors.hpp"
#include "Support/LogSince.hpp"

using namespace quaymark;
using platform::HotKeyID;
using platform::HotKeyShortcut;

namespace {

// The program started on the demo desktop with option-space stored as the main shortcut.
class PanelKeyboardOnTheDemoDesktop : public ::testing::Test {
protected:
    // First: the program started here writes its own cache and data folders, not the run's.
    OwnUserFolders userFolders;
    // What an earlier test left in the process (runtime values, held mouse buttons) is gone.
    FreshProcessState processState;

    void SetUp() override
    {
        log.mark();
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        auto platform = desktop->platform();
        platform.hotKeys = hotKeys;
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"));
        configuration->updateConfiguration([](QuaymarkConfiguration& c) {
            c.mainPanelShortcutData = HotKeyShortcut{0x31, HotKeyShortcut::optionModifier}.toStoredData();
        });
        delegate = std::make_unique<AppDelegate>(platform, scheduler, configuration.get());
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(platform.permissions),
                                                    scheduler.clock(), quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccessStore);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
    }

    PanelController& panel() { return delegate->mainPanel()->panel(); }
    bool pressOptionSpace() { return hotKeys->deliver(QKeyCombination(Qt::AltModifier, Qt::Key_Space), true); }
    int registeredTabKeys() const
    {
        int count = 0;
        for (quint32 number = 101; number <= 104; ++number)
            count += hotKeys->isHotKeyRegistered({HotKeyID::fourCharacterCode("BTSC"), number}) ? 1 : 0;
        return count;
    }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<FullDiskAccessGate> gate;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(PanelKeyboardOnTheDemoDesktop, TheStoredMainShortcutTogglesThePanel)
{
    ASSERT_TRUE(panel().isShown()) << "start-up shows the panel";
    EXPECT_TRUE(pressOptionSpace());
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel().isShown());
    EXPECT_TRUE(panel().displayReasons().isEmpty());

    EXPECT_TRUE(pressOptionSpace());
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel().isShown());
    EXPECT_TRUE(panel().displayReasons().contains(PanelDisplayReason::menu()));
    // The key-up belongs to the shortcut too and changes nothing.
    EXPECT_TRUE(hotKeys->deliver(QKeyCombination(Qt::AltModifier, Qt::Key_Space), false));
    EXPECT_TRUE(panel().isShown());
}

TEST_F(PanelKeyboardOnTheDemoDesktop, TabKeysExistOnlyWhileThePanelShows)
{
    ASSERT_TRUE(panel().isShown());
    panel().registerBrowserTabHotKeysIfNeeded();
    EXPECT_EQ(registeredTabKeys(), 4);

    // Hidden by the main shortcut: the keys are gone and command-W is the other program's again.
    ASSERT_TRUE(pressOptionSpace());
    EXPECT_EQ(registeredTabKeys(), 0);
    EXPECT_FALSE(hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_W), true));
    panel().registerBrowserTabHotKeysIfNeeded();
    EXPECT_EQ(registeredTabKeys(), 0);

    // Shown again: the central state selects no tab yet, so a tab key is declined and lets all four go.
    ASSERT_TRUE(pressOptionSpace());
    panel().registerBrowserTabHotKeysIfNeeded();
    ASSERT_EQ(registeredTabKeys(), 4);
    EXPECT_FALSE(hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_BracketLeft), true));
    EXPECT_EQ(registeredTabKeys(), 0);
}
