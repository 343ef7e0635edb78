#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include <QImage>

#include <algorithm>

// The tab records of a scan as the started program's central state keeps them on the demo
// desktop: the browser's icon context with its rendered fallback icon, the details a later scan
// lacks, and the favicon queue that follows the published tabs.

using namespace quaymark;

namespace {

class TabStateOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }

    const RunningAppInfo* edge() const
    {
        for (const RunningAppInfo& app : state->runningApps()) {
            if (app.bundleIdentifier == QStringLiteral("com.microsoft.edgemac") && app.isRunning)
                return &app;
        }
        return nullptr;
    }

    // One accessibility scan of Edge's front window by the state's own tab service.
    AccessibilityTabsSnapshot scanEdgeWindow(const GenericTabIconContext& context) const
    {
        AccessibilityTabScanTarget target;
        target.ownerPID = edgePid;
        const auto* window = desktop->window(edgeWindow);
        target.windows = {WindowInfo{edgeWindow, edgePid, QStringLiteral("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac"),
                                     window->title, window->bounds}};
        target.iconContext = context;
        const auto tabs = state->accessibilityTabsService();
        return offMainThread([&] { return tabs->snapshot({target}, FullDiskAccessSnapshot::unavailable()); });
    }

    // The state's record of Edge's window after it took in a scan.
    GenericWindowTabsInfo publish(const AccessibilityTabsSnapshot& snapshot) const
    {
        state->updateGenericTabs(snapshot, {edgeWindow}, false, std::nullopt);
        return state->genericTabsByWindowID().value(edgeWindow);
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 edgeWindow = 3102;
    AppState* state = nullptr;
};

} // namespace

TEST_F(TabStateOnTheDemoDesktop, AScanKeepsWhatTheNextScanLacksAndTheFaviconQueueFollowsTheTabs)
{
    const RunningAppInfo* app = edge();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->icon);

    // The browser's context carries its application icon as a 128-pixel PNG, rendered once.
    const GenericTabIconContext context = state->genericTabIconContext(*app);
    ASSERT_TRUE(context.fallbackIconData);
    const QImage fallback = QImage::fromData(*context.fallbackIconData, "PNG");
    EXPECT_EQ(fallback.size(), QSize(128, 128));
    EXPECT_GT(fallback.pixelColor(64, 64).alpha(), 0) << "the icon is drawn, not left blank";
    EXPECT_EQ(state->genericTabIconContext(*app), context);

    // Without Full Disk Access the tabs show the fallback icon.
    const AccessibilityTabsSnapshot firstScan = scanEdgeWindow(context);
    ASSERT_TRUE(firstScan.observedWindowIDs.contains(edgeWindow));
    const GenericWindowTabsInfo first = firstScan.tabsByWindowID.value(edgeWindow);
    const QList<GenericTabInfo> tabs = first.allTabs();
    ASSERT_GE(tabs.size(), 2);
    // The selected tab's address comes from its web area.
    const auto withURL = std::find_if(tabs.cbegin(), tabs.cend(), [](const GenericTabInfo& tab) { return tab.url.has_value(); });
    ASSERT_NE(withURL, tabs.cend());
    const qsizetype i = withURL - tabs.cbegin();
    EXPECT_TRUE(tabs[i].iconIsFallback);
    EXPECT_EQ(tabs[i].iconData, context.fallbackIconData);
    state->setGenericTabsByWindowID({});
    EXPECT_EQ(publish(firstScan), first);

    // A later scan reads that tab while it loads: no address, no icon yet. The row keeps both.
    AccessibilityTabsSnapshot loadingScan = scanEdgeWindow(context);
    GenericWindowTabsInfo& loading = loadingScan.tabsByWindowID[edgeWindow];
    ASSERT_EQ(loading.tabs.size(), tabs.size());
    loading.tabs[i].url.reset();
    loading.tabs[i].iconData.reset();
    loading.tabs[i].iconIsFallback = false;
    const GenericWindowTabsInfo kept = publish(loadingScan);
    EXPECT_EQ(kept.tabs[i].url, tabs[i].url);
    EXPECT_EQ(kept.tabs[i].iconData, context.fallbackIconData);
    EXPECT_TRUE(kept.tabs[i].iconIsFallback);
    EXPECT_EQ(kept, first);

    // The page's favicon key is queued under Edge's context, whatever the key's letter case.
    std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tabs[i]);
    ASSERT_TRUE(key);
    key->browserIdentifier = key->browserIdentifier.toUpper();
    ASSERT_TRUE(state->queueObservedBrowserFavicon(*key, true));
    EXPECT_EQ(state->pendingBrowserFaviconRefreshes().value(*key).context, context);
    // Still published under its real case, the key's tab is not found: publishing prunes it.
    // (The published tabs and the demo's Chrome tabs have entries of their own in the same queue.)
    const auto edgeEntries = [&] {
        QList<BrowserTabFaviconKey> keys;
        for (auto entry = state->pendingBrowserFaviconRefreshes().cbegin(); entry != state->pendingBrowserFaviconRefreshes().cend(); ++entry) {
            if (entry->context.cacheID == context.cacheID)
                keys.append(entry.key());
        }
        return keys;
    };
    state->setGenericTabsByWindowID({{edgeWindow, kept}});
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().contains(*key));

    const std::optional<BrowserTabFaviconKey> published = BrowserTabFaviconKey::forTab(tabs[i]);
    ASSERT_TRUE(state->queueObservedBrowserFavicon(*published, true));
    state->setGenericTabsByWindowID({{edgeWindow, first}}); // same tabs: nothing changes
    EXPECT_TRUE(state->pendingBrowserFaviconRefreshes().contains(*published));
    state->setGenericTabsByWindowID({});                    // the window closed
    EXPECT_TRUE(edgeEntries().isEmpty());
}
