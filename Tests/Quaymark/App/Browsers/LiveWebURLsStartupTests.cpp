#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"


// The started program on the demo desktop reads the current web addresses of Edge's tabs from the
// browser when the cached ones are missing, and hands them over in the tabs' order.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString liveEdgeBundle = QStringLiteral("com.microsoft.edgemac");

class LiveWebURLsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    bool ticksUntil(const std::function<bool()>& condition, int ticks = 15)
    {
        for (int i = 0; i < ticks && !condition(); ++i)
            tick();
        return condition();
    }
    // Edge's first window with its tabs listed, as the central state holds it.
    std::optional<GenericWindowTabsInfo> edgeWindow() const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == liveEdgeBundle && app.isRunning)
                for (const WindowInfo& window : app.windows)
                    if (const auto tabs = state->genericTabs(window); tabs && tabs->allTabs().size() >= 2)
                        return tabs;
        return std::nullopt;
    }

    AppState* state = nullptr;
};

TEST_F(LiveWebURLsStartup, MissingAddressesAreReadFromTheBrowserInTheTabsOrder)
{
    ASSERT_TRUE(ticksUntil([&] { return edgeWindow().has_value(); })) << "Edge's tabs are listed";
    const GenericWindowTabsInfo window = *edgeWindow();
    const auto* simulated = desktop->browserWindowFor(window.id);
    ASSERT_NE(simulated, nullptr);
    QList<GenericTabInfo> tabs = window.allTabs();
    QStringList expected;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        expected << QUrl(simulated->tabs.at(i).url).toString();
        tabs[i].url.reset(); // nothing usable cached: every address is read from Edge
    }

    std::optional<QStringList> answered;
    state->withLiveWebURLs(tabs, [&](const QList<GenericTabWebLocation>& locations) {
        QStringList urls;
        for (const GenericTabWebLocation& location : locations)
            urls << location.url.toString();
        answered = urls;
    });
    ASSERT_TRUE(ticksUntil([&] { return answered.has_value(); })) << "the action ran";
    EXPECT_EQ(*answered, expected);

    // One tab is always read from the browser.
    std::optional<QUrl> one;
    state->withLiveWebURL(tabs.last(), [&](const QUrl& url) { one = url; });
    ASSERT_TRUE(ticksUntil([&] { return one.has_value(); }));
    EXPECT_EQ(one->toString(), expected.last());
}

} // namespace
