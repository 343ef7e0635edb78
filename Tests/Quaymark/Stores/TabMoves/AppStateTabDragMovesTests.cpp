#include "Quaymark/Stores/TabActionsFixture.hpp"

using namespace appstatetest;

namespace {

struct TabDragMovesFixture : TabActionsFixture {
    void SetUp() override
    {
        TabActionsFixture::SetUp();
        startProcess(*h.desktop, QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Edge Beta"));
        startProcess(*h.desktop, QStringLiteral("com.brave.Browser"), QStringLiteral("Brave Browser"));
        state().refreshRunningApps(false, false);
        ASSERT_FALSE(state().runningApps().isEmpty());
    }
    static GenericTabInfo tab(const QString& bundle, quint32 window, int index)
    {
        GenericTabInfo t;
        t.ownerPID = 900;
        t.windowID = window;
        t.index = index;
        t.title = QStringLiteral("Tab %1").arg(index);
        t.id = GenericTabInfo::makeID(900, window, index, t.title);
        t.bundleIdentifier = bundle;
        return t;
    }
    static BrowserTabMoveRequest genericMove(const QString& bundle, BrowserTabMoveCapability capability,
                                             std::optional<QString> windowBundle = std::nullopt)
    {
        GenericWindowTabsInfo tabs;
        tabs.id = 2;
        tabs.ownerPID = 900;
        tabs.tabs = {tab(bundle, 2, 0), tab(bundle, 2, 1)};
        const WindowInfo window{2, 900, "Browser", windowBundle ? windowBundle : std::optional(bundle), "Window", {}};
        return {BrowserTabMoveSource::generic(tab(bundle, 1, 0)),
                BrowserTabMoveDestination::generic(window, tabs, std::nullopt, capability), BrowserTabDropPosition::end};
    }
    static ChromeTabInfo chromeTab(const QString& window, const QString& id, int index)
    {
        ChromeTabInfo t;
        t.id = window + ":" + id;
        t.chromeWindowID = window;
        t.chromeTabID = id;
        t.index = index;
        return t;
    }
    static ChromeWindowTabsInfo chromeWindow(const QString& id, QList<ChromeTabInfo> tabs)
    {
        ChromeWindowTabsInfo w;
        w.id = w.chromeWindowID = id;
        w.systemWindowID = id.toUInt();
        w.tabs = std::move(tabs);
        return w;
    }
};

} // namespace

TEST_F(TabDragMovesFixture, EachBrowserAsksForItsOwnPermissions)
{
    const auto ax = QuaymarkPermission::accessibility();
    const auto fda = QuaymarkPermission::fullDiskAccess();
    using Capability = BrowserTabMoveCapability;
    const BrowserTabMoveRequest chromeOntoEdge{BrowserTabMoveSource::chrome(chromeTab("1", "a", 1)),
                                               genericMove("com.microsoft.edgemac", Capability::chromium).destination,
                                               BrowserTabDropPosition::end};
    struct Case {
        const char* name;
        BrowserTabMoveRequest request;
        std::optional<QList<QuaymarkPermission>> expected;
    };
    const Case cases[] = {
        {"Chrome", {BrowserTabMoveSource::chrome(chromeTab("1", "a", 1)), BrowserTabMoveDestination::chrome(chromeWindow("2", {}), std::nullopt), BrowserTabDropPosition::end},
         AppState::chromeBrowserPermissions(true)},
        {"a Chromium browser other than Edge", genericMove("com.brave.Browser", Capability::chromium), QList{ax, fda}},
        {"Edge, named as it runs", genericMove("com.microsoft.edgemac", Capability::chromium),
         QList{ax, fda, QuaymarkPermission::automation("com.microsoft.edgemac", "Edge Beta")}},
        {"Edge in another case", genericMove("COM.Microsoft.EdgeMac", Capability::chromium),
         QList{ax, fda, QuaymarkPermission::automation("COM.Microsoft.EdgeMac", "Microsoft Edge")}},
        {"Safari, not running", genericMove("com.apple.Safari", Capability::safari),
         QList{ax, fda, QuaymarkPermission::automation("com.apple.Safari", "Safari")}},
        {"a Chrome tab onto another browser", chromeOntoEdge, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state().browserTabMovePermissions(c.request), c.expected) << c.name;

    auto unknown = genericMove("com.brave.Browser", Capability::chromium);
    std::get<BrowserTabMoveDestination::Generic>(unknown.destination.value).window.bundleIdentifier.reset();
    EXPECT_EQ(state().browserTabMovePermissions(unknown), std::nullopt) << "no bundle identifier";
}

TEST_F(TabDragMovesFixture, ADropThatWouldNotMoveTheTabAsksNothing)
{
    const auto window = chromeWindow("10", {chromeTab("10", "a", 1), chromeTab("10", "b", 2)});
    state().setChromeTabsByChromeWindowID({{"10", window}});
    const int revision = int(state().browserTabSnapshotRevision());
    // b dropped at the end of its own window stays where it is.
    state().moveBrowserTab({BrowserTabMoveSource::chrome(window.tabs[1]), BrowserTabMoveDestination::chrome(window, std::nullopt),
                            BrowserTabDropPosition::end});
    settle();
    EXPECT_FALSE(flow->pendingRequest());
    EXPECT_FALSE(state().isBrowserTabMoveInProgress());
    EXPECT_EQ(int(state().browserTabSnapshotRevision()), revision);
    EXPECT_EQ(beeps, 0);
}

TEST_F(TabDragMovesFixture, AMoveOfAnUnlistedTabOrWithoutItsBrowserDoesNothingOrBeeps)
{
    // The gate drops a request whose Chrome tab left the lists before the check ran.
    const auto window = chromeWindow("10", {chromeTab("10", "a", 1), chromeTab("10", "b", 2)});
    state().setChromeTabsByChromeWindowID({{"10", window}});
    state().moveBrowserTab({BrowserTabMoveSource::chrome(window.tabs[0]), BrowserTabMoveDestination::chrome(window, std::nullopt),
                            BrowserTabDropPosition::end});
    state().setChromeTabsByChromeWindowID({{"10", chromeWindow("10", {chromeTab("10", "b", 1)})}});
    settle();
    EXPECT_FALSE(state().isBrowserTabMoveInProgress());
    EXPECT_EQ(beeps, 0);

    // Past the gate, a browser that does not run beeps.
    state().moveBrowserTabAfterPermission(genericMove("org.not.running", BrowserTabMoveCapability::chromium), 2);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(state().isBrowserTabMoveInProgress());
    state().moveBrowserTabAfterPermission({BrowserTabMoveSource::chrome(window.tabs[0]), BrowserTabMoveDestination::chrome(window, std::nullopt),
                                           BrowserTabDropPosition::end}, 1);
    EXPECT_EQ(beeps, 2) << "Chrome does not run";
    EXPECT_FALSE(state().isBrowserTabMoveInProgress());
}

TEST_F(TabDragMovesFixture, AFailedMoveAsksSafariForItsAutomationAgainAndOtherBrowsersOnlyForAccessAndDisk)
{
    startProcess(*h.desktop, QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"));
    state().refreshRunningApps(false, false);
    const auto ax = QuaymarkPermission::accessibility();
    const auto fda = QuaymarkPermission::fullDiskAccess();
    struct Case {
        QString bundle;
        BrowserTabMoveCapability capability;
        QList<QuaymarkPermission> asked;
    };
    const Case cases[] = {
        {"com.apple.Safari", BrowserTabMoveCapability::safari, {ax, fda, QuaymarkPermission::automation("com.apple.Safari", "Safari")}},
        {"com.microsoft.edgemac", BrowserTabMoveCapability::chromium, {ax, fda}},
        {"com.brave.Browser", BrowserTabMoveCapability::chromium, {ax, fda}},
    };
    for (const auto& c : cases) {
        qint32 pid = 0;
        for (const auto& app : state().runningApps())
            if (app.bundleIdentifier == c.bundle)
                pid = app.pid;
        ASSERT_NE(pid, 0) << c.bundle.toStdString();
        // A tab of a window the browser does not have: the move fails in the browser.
        auto request = genericMove(c.bundle, c.capability);
        auto& source = std::get<GenericTabInfo>(request.source.tab);
        source.ownerPID = pid;
        auto& destination = std::get<BrowserTabMoveDestination::Generic>(request.destination.value);
        destination.window.ownerPID = pid;
        destination.windowTabs.ownerPID = pid;
        ASSERT_TRUE(request.destinationIndex()) << c.bundle.toStdString();
        state().moveBrowserTabAfterPermission(request, *request.destinationIndex());
        EXPECT_TRUE(state().isBrowserTabMoveInProgress());
        ASSERT_TRUE(waitUntil([&] { return !state().isBrowserTabMoveInProgress(); })) << c.bundle.toStdString();
        ASSERT_TRUE(flow->pendingRequest()) << c.bundle.toStdString();
        EXPECT_EQ(flow->pendingRequest()->featureName, "Move Browser Tab");
        EXPECT_EQ(flow->pendingRequest()->permissions, c.asked) << c.bundle.toStdString();
        settle();
    }
}

TEST_F(TabDragMovesFixture, AnotherBrowsersTabMoveShowsAtOnceAndAFailedOneIsTakenBack)
{
    qint32 pid = 0;
    for (const auto& app : state().runningApps())
        if (app.bundleIdentifier == "com.brave.Browser")
            pid = app.pid;
    ASSERT_NE(pid, 0);
    auto request = genericMove("com.brave.Browser", BrowserTabMoveCapability::chromium);
    auto& source = std::get<GenericTabInfo>(request.source.tab);
    auto& destination = std::get<BrowserTabMoveDestination::Generic>(request.destination.value);
    source.ownerPID = destination.window.ownerPID = destination.windowTabs.ownerPID = pid;
    source.id = GenericTabInfo::makeID(pid, 1, 0, source.title);
    for (auto& t : destination.windowTabs.tabs) {
        t.ownerPID = pid;
        t.id = GenericTabInfo::makeID(pid, 2, t.index, t.title);
    }
    GenericWindowTabsInfo sourceWindow;
    sourceWindow.id = 1;
    sourceWindow.ownerPID = pid;
    sourceWindow.singleTab = source;
    const QHash<quint32, GenericWindowTabsInfo> original{{1, sourceWindow}, {2, destination.windowTabs}};
    state().setGenericTabsByWindowID(original);

    QList<QHash<quint32, GenericWindowTabsInfo>> published;
    QObject::connect(&state(), &AppState::browserTabSnapshotRevisionChanged, &state(),
                     [&] { published << state().genericTabsByWindowID(); });
    ASSERT_EQ(request.destinationIndex(), 2);
    state().moveBrowserTabAfterPermission(request, 2);
    // Shown before the browser did anything: the source window emptied, the tab last in the other.
    ASSERT_FALSE(published.isEmpty());
    const auto shown = published.front();
    EXPECT_FALSE(shown.value(1).singleTab);
    EXPECT_TRUE(shown.value(1).tabs.isEmpty());
    const auto moved = shown.value(2).tabs;
    ASSERT_EQ(moved.size(), 3);
    EXPECT_EQ(moved[2].title, source.title);
    EXPECT_EQ(moved[2].id, GenericTabInfo::makeID(pid, 2, 2, source.title));

    // The window does not exist in the browser: the move fails and the lists come back.
    ASSERT_TRUE(waitUntil([&] { return !state().isBrowserTabMoveInProgress(); }));
    ASSERT_GE(published.size(), 2);
    EXPECT_EQ(published[1], original);
    settle();
}
