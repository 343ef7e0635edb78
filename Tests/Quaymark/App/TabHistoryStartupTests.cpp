#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/TabHistory/BrowserTabRecentStore.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"


// The tab history of the started program on the demo desktop: a tab closed in the simulated Chrome
// enters the closed-tab list once the state's own reads saw it gone, reopening it puts it back in
// the browser, and what the stores hold is on disk when the program ends, however recent.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString tabHistoryChromeBundle = QStringLiteral("com.google.Chrome");

class TabHistoryStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        clearStoredHistory();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeStart();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        closed = BrowserClosedTabStore::shared();
        ASSERT_NE(closed, nullptr) << "start-up installs the closed-tab store";
        ASSERT_NE(BrowserTabRecentStore::shared(), nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        clearStoredHistory();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    // What an earlier run left, written before the program starts.
    virtual void beforeStart() {}
    static void clearStoredHistory()
    {
        QuaymarkRuntimeStore::shared().setData(std::nullopt, BrowserClosedTabStore::runtimeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, BrowserTabRecentStore::runtimeKey);
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    template <typename Condition>
    bool ticksUntil(Condition condition, int ticks = 15)
    {
        for (int i = 0; i < ticks && !condition(); ++i)
            tick();
        return condition();
    }
    const RunningAppInfo* chrome() const
    {
        for (const RunningAppInfo& a : state->runningApps())
            if (a.bundleIdentifier == tabHistoryChromeBundle && a.isRunning)
                return &a;
        return nullptr;
    }
    // The addresses of Chrome's tabs in a window as the state lists them.
    QStringList listedURLs(quint32 window) const
    {
        QStringList urls;
        for (const ChromeWindowTabsInfo& listed : state->chromeTabsByChromeWindowID())
            if (listed.systemWindowID == window)
                for (const ChromeTabInfo& tab : listed.tabs)
                    urls << tab.url;
        return urls;
    }
    QStringList browserURLs(quint32 window) const
    {
        QStringList urls;
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& tab : w->tabs)
                urls << tab.url;
        return urls;
    }
    bool isClosedEntry(const QString& url, const QString& bundle = tabHistoryChromeBundle) const
    {
        for (const auto& entry : closed->entries())
            if (entry.url == url && entry.bundleIdentifier == bundle)
                return true;
        return false;
    }
    // Chrome's first window, listed with all its tabs.
    quint32 listedChromeWindow()
    {
        EXPECT_TRUE(ticksUntil([&] { return chrome() && !chrome()->windows.isEmpty(); }));
        if (!chrome() || chrome()->windows.isEmpty())
            return 0;
        const quint32 window = chrome()->windows.first().id;
        EXPECT_TRUE(ticksUntil([&] { return listedURLs(window) == browserURLs(window); }))
            << listedURLs(window).join(", ").toStdString();
        return window;
    }

    AppState* state = nullptr;
    BrowserClosedTabStore* closed = nullptr;
};

// An earlier run left, in the stored list, Firefox's close of the page Chrome's second tab shows.
class TabHistoryFromAnEarlierRun : public TabHistoryStartup {
protected:
    void beforeStart() override
    {
        std::unique_lock<QRecursiveMutex> held = desktop->lock();
        for (const platform::SimulatedApplication& app : desktop->state().applications) {
            if (app.info.bundleIdentifier != tabHistoryChromeBundle || !app.isRunning)
                continue;
            for (const platform::SimulatedWindow* window : desktop->windowsOf(app.info.pid)) {
                if (const auto* browser = desktop->browserWindowFor(window->number); browser && browser->tabs.size() >= 2) {
                    page = browser->tabs.at(1);
                    break;
                }
            }
            break;
        }
        ASSERT_FALSE(page.url.isEmpty()) << "Chrome has a window of two tabs";
        earlier = BrowserClosedTabStore::Entry{page.url, QStringLiteral("Firefox's copy"), firefoxBundle,
                                               QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)};
        QuaymarkRuntimeStore::shared().setData(BrowserClosedTabStore::encode({earlier}), BrowserClosedTabStore::runtimeKey);
    }

    const QString firefoxBundle = QStringLiteral("org.mozilla.firefox");
    platform::SimulatedTab page;
    BrowserClosedTabStore::Entry earlier;
};

} // namespace

// Recently Closed keeps entries per browser: Chrome's close of a page leaves Firefox's entry of it
// from an earlier run, and reopening Chrome's entry leaves Firefox's too.
TEST_F(TabHistoryFromAnEarlierRun, AClosedPageKeepsAnotherBrowsersEntryOfIt)
{
    ASSERT_EQ(closed->entries(), QList<BrowserClosedTabStore::Entry>{earlier}) << "the stored list is read at start";
    const quint32 window = listedChromeWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop->closeTab(chrome()->pid, page.id));
    const auto listed = [&] {
        QStringList shown;
        for (const BrowserClosedTabStore::Entry& entry : closed->entries())
            shown << entry.url + QLatin1Char('@') + entry.bundleIdentifier;
        return shown.join(QStringLiteral(", ")).toStdString();
    };
    ASSERT_TRUE(ticksUntil([&] { return isClosedEntry(page.url); }, 10)) << "the next complete read notices it: " << listed();
    ASSERT_EQ(closed->entries().size(), 2) << listed();
    EXPECT_EQ(closed->entries().first().bundleIdentifier, tabHistoryChromeBundle);
    EXPECT_EQ(closed->entries().last(), earlier);

    closed->reopen(closed->entries().first());
    QCoreApplication::processEvents();
    EXPECT_EQ(closed->entries(), QList<BrowserClosedTabStore::Entry>{earlier});
    EXPECT_TRUE(ticksUntil([&] { return listedURLs(window).contains(page.url); }, 10));
    EXPECT_TRUE(isClosedEntry(page.url, firefoxBundle));
}

TEST_F(TabHistoryStartup, AClosedTabIsListedAfterTheReadsAndReopensInItsBrowser)
{
    const quint32 window = listedChromeWindow();
    ASSERT_NE(window, 0u);
    const auto* simulated = desktop->browserWindowFor(window);
    ASSERT_NE(simulated, nullptr);
    ASSERT_GE(simulated->tabs.size(), 2);
    const platform::SimulatedTab gone = simulated->tabs.at(1);
    ASSERT_TRUE(closed->entries().isEmpty());

    ASSERT_TRUE(desktop->closeTab(chrome()->pid, gone.id));
    ASSERT_TRUE(ticksUntil([&] { return isClosedEntry(gone.url); }, 10)) << "the next complete read notices it";
    EXPECT_EQ(closed->entries().size(), 1);
    EXPECT_EQ(closed->entries().first().title, gone.title);
    EXPECT_FALSE(listedURLs(window).contains(gone.url));

    const BrowserClosedTabStore::Entry entry = closed->entries().first();
    closed->reopen(entry);
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed->entries().isEmpty());
    EXPECT_TRUE(browserURLs(window).contains(gone.url)) << "Chrome opened it as a tab of its front window";
    EXPECT_TRUE(ticksUntil([&] { return listedURLs(window).contains(gone.url); }, 10));
    EXPECT_TRUE(BrowserTabRecentStore::shared()->updatedAt(tabHistoryChromeBundle + QStringLiteral("|") + gone.url));
    // While the reopened page shows its address, its row may show the title it had.
    EXPECT_EQ(closed->displayTitle(gone.url, gone.url), gone.title);
    // Seen open again: not taken for closed once more.
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_TRUE(closed->entries().isEmpty());
}

TEST_F(TabHistoryStartup, ChangesJustBeforeTheEndAreOnDisk)
{
    const quint32 window = listedChromeWindow();
    ASSERT_NE(window, 0u);
    const platform::SimulatedTab gone = desktop->browserWindowFor(window)->tabs.first();
    ASSERT_TRUE(desktop->closeTab(chrome()->pid, gone.id));
    ASSERT_TRUE(ticksUntil([&] { return isClosedEntry(gone.url); }, 10));
    const QString key = tabHistoryChromeBundle + QStringLiteral("|https://late.example/");
    BrowserTabRecentStore::shared()->markUpdated({key}, scheduler.clock().now());
    ASSERT_TRUE(closed->hasPendingSave()) << "noticed less than 2 s ago";
    ASSERT_TRUE(BrowserTabRecentStore::shared()->hasPendingSave()) << "less than 2 s ago";

    delegate->applicationWillTerminate();

    const QMap<QString, QByteArray> onDisk = QuaymarkRuntimeStore::load(QuaymarkRuntimeStore::shared().filePath());
    const auto entries = BrowserClosedTabStore::decode(onDisk.value(BrowserClosedTabStore::runtimeKey));
    ASSERT_TRUE(entries.has_value());
    ASSERT_FALSE(entries->isEmpty());
    EXPECT_EQ(entries->first().url, gone.url);
    const QByteArray recent = onDisk.value(BrowserTabRecentStore::runtimeKey);
    EXPECT_TRUE(recent.contains(BrowserTabRecentStore::hashed(key).toLatin1()));
    EXPECT_FALSE(recent.contains("late.example"));
}

TEST_F(TabHistoryStartup, ATabOpenedAfterTheFirstSecondsIsRecentlyUsed)
{
    const quint32 window = listedChromeWindow();
    ASSERT_NE(window, 0u);
    // The tabs listed at start are a baseline, and the first 20 s count nothing.
    for (const QString& url : browserURLs(window))
        EXPECT_FALSE(BrowserTabRecentStore::shared()->updatedAt(tabHistoryChromeBundle + QStringLiteral("|") + url)) << url.toStdString();
    for (int i = 0; i < 20; ++i)
        tick();
    platform::SimulatedTab opened;
    opened.title = QStringLiteral("Release notes");
    opened.url = QStringLiteral("https://developer.example.com/release-notes");
    ASSERT_TRUE(desktop->addTab(window, opened));
    const QString key = tabHistoryChromeBundle + QStringLiteral("|") + opened.url;
    EXPECT_TRUE(ticksUntil([&] { return BrowserTabRecentStore::shared()->updatedAt(key).has_value(); }, 10));
}
