#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

// The browser-tab keys of the started program on the demo desktop: a tab selected in the panel
// becomes their target, and command-W while the panel shows closes that tab in Microsoft Edge.

using namespace quaymark;
using platform::HotKeyID;

namespace {

class TabKeysOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        // The tab keys on another browser need Accessibility and Full Disk Access; the demo desktop
        // denies the latter.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = hotKeys;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(delegate->mainPanel()->panel().isShown());
        publishEdgeTabs();
    }

    void TearDown() override
    {
        // Edge's interactions finish before the program they report to goes.
        if (state)
            state->browserInteractionCoordinator()->serializedFuture(edgePid, [] { return 0; }).waitForFinished();
        DemoDesktopStartup::TearDown();
    }

    // The tab list the panel shows for Edge's front window, read by the state's own tab service.
    void publishEdgeTabs()
    {
        AccessibilityTabScanTarget target;
        target.ownerPID = edgePid;
        for (const RunningAppInfo& app : state->runningApps())
            if (app.pid == edgePid)
                target.iconContext = state->genericTabIconContext(app);
        ASSERT_TRUE(target.iconContext.has_value());
        const auto* window = desktop->window(edgeWindow);
        target.windows = {WindowInfo{edgeWindow, edgePid, QStringLiteral("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac"),
                                     window->title, window->bounds}};
        const auto tabs = state->accessibilityTabsService();
        const AccessibilityTabsSnapshot snapshot =
            offMainThread([&] { return tabs->snapshot({target}, FullDiskAccessSnapshot::unavailable()); });
        state->setGenericTabsByWindowID({{edgeWindow, snapshot.tabsByWindowID.value(edgeWindow)}});
    }
    GenericTabInfo listedTab(const QString& title) const
    {
        for (const auto& tab : state->genericTabsByWindowID().value(edgeWindow).allTabs())
            if (tab.title == title)
                return tab;
        ADD_FAILURE() << "no listed tab " << qPrintable(title);
        return {};
    }
    QStringList edgeTitles() const
    {
        QStringList titles;
        for (const auto& tab : desktop->browserWindowFor(edgeWindow)->tabs)
            titles << tab.title;
        return titles;
    }
    int registeredTabKeys() const
    {
        int count = 0;
        for (quint32 number = 101; number <= 104; ++number)
            count += hotKeys->isHotKeyRegistered({HotKeyID::fourCharacterCode("BTSC"), number}) ? 1 : 0;
        return count;
    }
    bool pressCommandW() { return hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_W), true); }
    // The permission check, the work on the browser and its answer on the main thread.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            scheduler.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
            state->browserTabInteractionExecutor()->waitUntilIdle();
            state->browserInteractionCoordinator()->serializedFuture(edgePid, [] { return 0; }).waitForFinished();
            QCoreApplication::processEvents();
        }
    }
    int postedCommandWs() const
    {
        int count = 0;
        for (const auto& posted : desktop->keyEvents().posted())
            count += posted.event.isKeyDown && posted.event.virtualKey == 13 && posted.targetPid == edgePid ? 1 : 0;
        return count;
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 edgeWindow = 3102;
    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    AppState* state = nullptr;
};

} // namespace

TEST_F(TabKeysOnTheDemoDesktop, ASelectedTabIsClosedByCommandWAndTheNextTabBecomesTheTarget)
{
    ASSERT_EQ(edgeTitles(), QStringList({"News — Technology", "Recipes: Shakshuka", "Maps — Harbour"}));
    EXPECT_EQ(registeredTabKeys(), 0) << "no target, no keys taken";
    EXPECT_FALSE(pressCommandW());

    const GenericTabInfo maps = listedTab("Maps — Harbour");
    state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{maps}, maps);
    ASSERT_TRUE(state->hasBrowserTabShortcutSelection());
    const quint64 selected = state->browserTabShortcutSelectionState().generation;
    EXPECT_EQ(registeredTabKeys(), 4);

    desktop->keyEvents().clear();
    EXPECT_TRUE(pressCommandW());
    settle();

    EXPECT_EQ(edgeTitles(), QStringList({"News — Technology", "Recipes: Shakshuka"}));
    // Edge's own Close Tab command did it; no key went to another program.
    for (const auto& posted : desktop->keyEvents().posted())
        EXPECT_EQ(posted.targetPid, std::optional<qint32>(edgePid));
    // The tab active afterwards is the target now, under the next generation.
    const auto& selection = state->browserTabShortcutSelectionState().selection;
    ASSERT_TRUE(selection.has_value());
    ASSERT_NE(selection->target.asGeneric(), nullptr);
    EXPECT_NE(selection->target.asGeneric()->tab.title, QString("Maps — Harbour"));
    EXPECT_EQ(selection->generation, selected + 1);
}

TEST_F(TabKeysOnTheDemoDesktop, APressForAnOlderSelectionStopsSilently)
{
    const GenericTabInfo maps = listedTab("Maps — Harbour");
    const GenericTabInfo news = listedTab("News — Technology");
    state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{maps}, maps);
    desktop->keyEvents().clear();
    ASSERT_TRUE(pressCommandW());
    // Another tab is selected before the press is carried out.
    state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{news}, news);
    settle();

    EXPECT_EQ(edgeTitles(), QStringList({"News — Technology", "Recipes: Shakshuka", "Maps — Harbour"}));
    EXPECT_EQ(postedCommandWs(), 0);
    EXPECT_EQ(state->browserTabShortcutSelectionState().selection->target.asGeneric()->tab.id, news.id);
}

TEST_F(TabKeysOnTheDemoDesktop, HidingThePanelDropsTheTargetAndGivesTheKeysBack)
{
    const GenericTabInfo news = listedTab("News — Technology");
    state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{news}, news);
    ASSERT_EQ(registeredTabKeys(), 4);

    delegate->mainPanel()->panel().toggleFromKeyboardShortcut(); // hides the shown panel
    QCoreApplication::processEvents();
    ASSERT_FALSE(delegate->mainPanel()->panel().isShown());
    EXPECT_FALSE(state->hasBrowserTabShortcutSelection());
    EXPECT_EQ(registeredTabKeys(), 0);
    desktop->keyEvents().clear();
    EXPECT_FALSE(pressCommandW());
    settle();
    EXPECT_EQ(postedCommandWs(), 0);
    EXPECT_EQ(edgeTitles().size(), 3);
}

TEST_F(TabKeysOnTheDemoDesktop, ATabThatLeftTheListIsNoTargetAnyMore)
{
    const GenericTabInfo maps = listedTab("Maps — Harbour");
    state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{maps}, maps);
    // The panel's list no longer holds Edge's window.
    state->setGenericTabsByWindowID({});
    desktop->keyEvents().clear();
    EXPECT_TRUE(pressCommandW()) << "the press is answered";
    settle();
    EXPECT_FALSE(state->hasBrowserTabShortcutSelection());
    EXPECT_EQ(registeredTabKeys(), 0);
    EXPECT_EQ(postedCommandWs(), 0);
    EXPECT_EQ(edgeTitles().size(), 3);
}
