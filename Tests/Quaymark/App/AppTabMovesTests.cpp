#include "App/AppDelegate.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/InProcessHotKeys.hpp"
#include "Services/AccessibilityTabsService.hpp"
#include "Services/FullDiskAccessGate.hpp"
#include "Services/FullDiskAccessSnapshotStore.hpp"
#include "Services/VerticalRunningAppPolicy.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedMouseEvents.hpp"
#include "Stores/AppState.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <future>

using namespace quaymark;

namespace {

// The program started on the demo desktop; Microsoft Edge shows two windows of tabs.
class TabMovesOnTheDemoDesktop : public ::testing::Test {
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

    QStringList titles(quint32 window) const
    {
        QStringList result;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            result << tab.title;
        return result;
    }
    BrowserAccessibilityTabLocator locator(quint32 window, const QString& title) const
    {
        BrowserAccessibilityTabLocator l;
        l.ownerPID = edgePid;
        l.windowID = window;
        l.windowFrame = desktop->window(window)->bounds;
        l.title = title;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs) {
            if (tab.title == title)
                l.url = tab.url;
        }
        return l;
    }
    BrowserAccessibilityTabMoveRequest move(quint32 from, const QString& title, quint32 to, int destinationIndex) const
    {
        const auto* destination = desktop->window(to);
        BrowserAccessibilityTabMoveRequest r;
        r.source = locator(from, title);
        r.destinationWindow = WindowInfo{to, edgePid, "Microsoft Edge", QString("com.microsoft.edgemac"), destination->title,
                                         destination->bounds};
        r.position = BrowserTabDropPosition::end;
        r.destinationIndex = destinationIndex;
        return r;
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 calendarWindow = 3101; // Team Calendar, Quarterly planning — Docs
    static constexpr quint32 newsWindow = 3102;     // News — Technology, Recipes: Shakshuka, Maps — Harbour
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

TEST_F(TabMovesOnTheDemoDesktop, TheCentralStatesTabServiceMovesEdgeTabsWithinAndBetweenWindows)
{
    const auto tabs = delegate->appState()->accessibilityTabsService();
    ASSERT_NE(tabs, nullptr);
    // Edge moves its tabs the Chromium way.
    const auto* edge = desktop->runningApplication(edgePid);
    ASSERT_EQ(VerticalRunningAppPolicy::browserTabMoveCapability(edge->info.bundleIdentifier,
                                                                 QUrl::fromLocalFile(edge->info.bundlePath)),
              BrowserTabMoveCapability::chromium);
    // The moves block on the browser for a while: the program runs them off the main thread, so does this test.
    const auto offMainThread = [](auto work) { return std::async(std::launch::async, work).get(); };
    const auto pointer = desktop->mouseEvents().pointerLocation();

    // Inside one window: dragged behind the last tab.
    EXPECT_TRUE(offMainThread([&] { return tabs->moveBrowserTab(move(newsWindow, "News — Technology", newsWindow, 2)); }));
    EXPECT_EQ(titles(newsWindow), QStringList({"Recipes: Shakshuka", "Maps — Harbour", "News — Technology"}));

    // Into the other window, through the tab's context menu.
    EXPECT_TRUE(offMainThread([&] { return tabs->moveBrowserTab(move(newsWindow, "Recipes: Shakshuka", calendarWindow, 2)); }));
    EXPECT_EQ(titles(calendarWindow), QStringList({"Team Calendar", "Quarterly planning — Docs", "Recipes: Shakshuka"}));
    EXPECT_EQ(titles(newsWindow), QStringList({"Maps — Harbour", "News — Technology"}));

    // Reopened in the other window: the page opens there and the source tab closes.
    EXPECT_EQ(offMainThread([&] { return tabs->reopenBrowserTab(move(calendarWindow, "Team Calendar", newsWindow, 2)); }),
              BrowserTabMoveResult::reopened());
    EXPECT_EQ(titles(calendarWindow), QStringList({"Quarterly planning — Docs", "Recipes: Shakshuka"}));
    EXPECT_EQ(desktop->browserWindowFor(newsWindow)->tabs.last().url, QString("https://calendar.example.com/week"));

    EXPECT_EQ(desktop->mouseEvents().pointerLocation(), pointer) << "the user's pointer is back";
    EXPECT_EQ(desktop->state().pressedMouseButtons, 0u);
    QCoreApplication::processEvents(); // the notifications the worker's changes queued for the main thread
}
