#include "App/AppDelegate.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/InProcessHotKeys.hpp"
#include "Services/AccessibilityTabsService.hpp"
#include "Services/FullDiskAccessGate.hpp"
#include "Services/FullDiskAccessSnapshotStore.hpp"
#include "Simulated/SimulatedBrowserBehavior.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedKeyEvents.hpp"
#include "Stores/AppState.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <future>

using namespace quaymark;

namespace {

// The program started on the demo desktop, as it starts for a new user.
class TabActionsOnTheDemoDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuaymarkDiagnostics::installStore(&log);
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        auto platform = desktop->platform();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"));
        delegate = std::make_unique<AppDelegate>(platform, scheduler, configuration.get());
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(platform.permissions),
                                                    scheduler.clock(), FullDiskAccessGate::inlineExecutor());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccessStore);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        ASSERT_TRUE(delegate->didStart());
    }
    void TearDown() override { QuaymarkDiagnostics::installStore(nullptr); }

    // A tab of Microsoft Edge's front window as the tab scan reports it.
    GenericTabInfo edgeTab(int index, const QString& title) const
    {
        const auto* window = desktop->window(edgeWindow);
        GenericTabInfo tab;
        tab.ownerPID = edgePid;
        tab.windowID = edgeWindow;
        tab.windowFrame = window->bounds;
        tab.index = index;
        tab.title = title;
        tab.id = GenericTabInfo::makeID(edgePid, edgeWindow, index, title);
        tab.bundleIdentifier = QString("com.microsoft.edgemac");
        return tab;
    }
    QStringList edgeTitles() const
    {
        QStringList titles;
        for (const auto& tab : desktop->browserWindowFor(edgeWindow)->tabs)
            titles << tab.title;
        return titles;
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 edgeWindow = 3102;
    QTemporaryDir dir;
    DiagnosticLogStore log{dir.filePath("data/diagnostics.log"), SystemClock::shared(), Duration(std::chrono::hours(1))};
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<FullDiskAccessGate> gate;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(TabActionsOnTheDemoDesktop, TheCentralStatesTabServiceSelectsAndClosesEdgeTabs)
{
    const auto tabs = delegate->appState()->accessibilityTabsService();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(edgeTitles(), QStringList({"News — Technology", "Recipes: Shakshuka", "Maps — Harbour"}));
    // The service blocks on the browser: the program runs it off the main thread, and so does this test.
    const auto offMainThread = [](auto work) { return std::async(std::launch::async, work).get(); };

    // Selecting a tab brings Edge forward with that tab showing and the keyboard in its window.
    ASSERT_TRUE(offMainThread([&] { return tabs->activate(edgeTab(1, "Recipes: Shakshuka"), false, true); }));
    const auto* window = desktop->browserWindowFor(edgeWindow);
    EXPECT_EQ(window->tabs.at(window->activeTabIndex - 1).title, QString("Recipes: Shakshuka"));
    EXPECT_EQ(desktop->frontmostPid(), edgePid);

    // Closing a tab through its close button, and the selected one through command-W to Edge.
    EXPECT_EQ(offMainThread([&] { return tabs->closeUsingAccessibility(edgeTab(2, "Maps — Harbour")); }),
              AccessibilityTabCloseResult::closedTab);
    auto selected = edgeTab(1, "Recipes: Shakshuka");
    selected.isSelected = true;
    auto traits = desktop->browserBehavior().traits(edgePid);
    traits.tabButtonsHaveCloseButtons = false;
    desktop->browserBehavior().setTraits(edgePid, traits);
    EXPECT_EQ(offMainThread([&] { return tabs->closeUsingAccessibility(selected); }), AccessibilityTabCloseResult::closedTab);
    EXPECT_EQ(edgeTitles(), QStringList({"News — Technology"}));
    ASSERT_FALSE(desktop->keyEvents().posted().isEmpty());
    EXPECT_EQ(desktop->keyEvents().posted().front().targetPid, edgePid);
    QCoreApplication::processEvents(); // the notifications the worker's changes queued for the main thread
}
