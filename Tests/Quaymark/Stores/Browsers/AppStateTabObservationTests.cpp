#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

// Tab-preview targets built from both tab maps, their hand-over to the recorder, and the
// observation passes and refreshes on the manual scheduler.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

constexpr qint32 observationChromePID = 512;
constexpr qint32 observationEdgePID = 733;
constexpr qint32 observationFinderPID = 401;

// Keeps every snapshot handed over.
class RecordingPreviews final : public TabPreviewSeam {
public:
    QList<BrowserTabPreviewSnapshot> snapshots;
    void startRecorder() override {}
    QCoro::Task<void> ensureCacheIndexLoaded() override { co_return; }
    void ingest(const BrowserTabPreviewSnapshot& snapshot) override { snapshots.append(snapshot); }
    QCoro::Task<QHash<BrowserTabFaviconKey, QByteArray>> favicons(QList<BrowserTabFaviconKey>) override { co_return {}; }
    QCoro::Task<void> storeFavicon(QByteArray, BrowserTabFaviconKey, BrowserTabFaviconSource, QString) override { co_return; }
    int count(BrowserTabPreviewSnapshotSource source) const
    {
        return int(std::count_if(snapshots.cbegin(), snapshots.cend(),
                                 [&](const BrowserTabPreviewSnapshot& s) { return s.source == source; }));
    }
};

struct TabObservationFixture : ::testing::Test {
    std::unique_ptr<Harness> h;
    std::shared_ptr<RecordingPreviews> previews = std::make_shared<RecordingPreviews>();

    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                           schedulerClock());
        ASSERT_TRUE(loaded.has_value());
        h = std::make_unique<Harness>(*loaded);
        h->beforeCreate = [this](AppState::Environment& env) { env.seams.tabPreviews = previews; };
        h->withWindowScans = true;
        h->create();
        state().loadInitialRunningApps();
    }
    void TearDown() override
    {
        // Let every window scan held at the fake's gate end before the fake goes.
        h->scans->release(100);
        waitUntil([&] { return h->scans->finishedCount() == h->scans->started; });
    }
    const Clock& schedulerClock() { return scheduler0.clock(); }
    AppState& state() { return *h->state; }
    void front(qint32 pid) { ASSERT_TRUE(h->desktop->workspace().activate(pid, platform::ActivationOption::None)); }
    void setPreviewsOn(bool on)
    {
        h->configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.appearance.browserTabPreviewEnabled = on; });
    }
    ManualScheduler scheduler0; // only its clock: the desktop's times
};

ChromeWindowTabsInfo observationChromeWindow(const QString& chromeWindowID, quint32 systemWindowID, QList<ChromeTabInfo> tabs)
{
    ChromeWindowTabsInfo window;
    window.id = chromeWindowID;
    window.chromeWindowID = chromeWindowID;
    window.systemWindowID = systemWindowID;
    for (ChromeTabInfo& tab : tabs) {
        tab.chromeWindowID = chromeWindowID;
        tab.id = chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
    }
    window.tabs = std::move(tabs);
    return window;
}

ChromeTabInfo observationChromeTab(const QString& tabID, const QString& url, bool incognito = false)
{
    ChromeTabInfo tab;
    tab.chromeTabID = tabID;
    tab.title = QStringLiteral("Tab ") + tabID;
    tab.url = url;
    tab.isIncognito = incognito;
    return tab;
}

GenericTabInfo observationGenericTab(quint32 windowID, int index, const QString& title, bool isPrivate)
{
    GenericTabInfo tab;
    tab.ownerPID = observationEdgePID;
    tab.windowID = windowID;
    tab.index = index;
    tab.title = title;
    tab.id = GenericTabInfo::makeID(tab.ownerPID, windowID, index, title);
    tab.bundleIdentifier = QStringLiteral("com.microsoft.edgemac");
    tab.isPrivate = isPrivate;
    return tab;
}

TEST_F(TabObservationFixture, TargetsComeFromBothMapsWithFramesPrivateMarksAndOneTargetPerKey)
{
    // Chrome's windows as a window scan remembered them.
    WindowInfo known;
    known.id = 2101;
    known.ownerPID = observationChromePID;
    known.frame = QRectF(40, 60, 1200, 800);
    for (const RunningAppInfo& app : state().runningApps())
        if (app.bundleIdentifier == QStringLiteral("com.google.Chrome"))
            rememberWindows(*state().browserWindowRegistry(), app.id, app.pid, {known});
    state().refreshRunningApps(false, false);
    h->deliver();

    // Tab 2 appears twice with the same address: one target. Window "9" is not among Chrome's.
    state().setChromeTabsByChromeWindowID(
        {{QStringLiteral("1"),
          observationChromeWindow(QStringLiteral("1"), known.id,
                                  {observationChromeTab(QStringLiteral("1"), QStringLiteral("https://a.example/")),
                                   observationChromeTab(QStringLiteral("2"), QStringLiteral(" https://b.example/ ")),
                                   observationChromeTab(QStringLiteral("2"), QStringLiteral("https://b.example/"))})},
         {QStringLiteral("9"),
          observationChromeWindow(QStringLiteral("9"), 99999,
                                  {observationChromeTab(QStringLiteral("5"), QString(), true)})},
         {QStringLiteral("8"), observationChromeWindow(QStringLiteral("8"), 88888, {})}});
    GenericWindowTabsInfo strip;
    strip.id = 3102;
    strip.ownerPID = observationEdgePID;
    strip.tabs = {observationGenericTab(3102, 0, QStringLiteral("One"), false),
                  observationGenericTab(3102, 1, QStringLiteral("Two"), false)};
    GenericWindowTabsInfo single;
    single.id = 3104;
    single.ownerPID = observationEdgePID;
    single.isPrivate = true;
    single.singleTab = observationGenericTab(3104, 0, QStringLiteral("Private"), true);
    state().setGenericTabsByWindowID({{strip.id, strip}, {single.id, single}});

    const QList<BrowserTabPreviewTarget> targets = state().browserTabPreviewTargets();
    QStringList ids;
    for (const auto& target : targets)
        ids << target.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("chrome:1:1"), QStringLiteral("chrome:1:2"), QStringLiteral("chrome:9:5"),
                                QStringLiteral("accessibility:") + strip.tabs[0].id,
                                QStringLiteral("accessibility:") + strip.tabs[1].id,
                                QStringLiteral("accessibility:") + single.singleTab->id}));
    ASSERT_EQ(targets.size(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(targets[i].ownerPID, observationChromePID) << "Chrome's process owns its targets";
    EXPECT_EQ(targets[0].windowFrame, known.frame);
    EXPECT_EQ(targets[2].windowFrame, QRectF()) << "a window Chrome does not list has no frame";
    EXPECT_EQ(targets[1].key.navigationFingerprint, QStringLiteral("https://b.example/"));
    EXPECT_EQ(targets[2].key.navigationFingerprint, QStringLiteral("Tab 5")) << "no address: the title";
    EXPECT_TRUE(targets[2].isPrivate);
    EXPECT_FALSE(targets[0].isPrivate);
    EXPECT_TRUE(targets[5].isPrivate);
    EXPECT_EQ(targets[5].key.browserKind, BrowserTabPreviewBrowserKind::accessibility);

    // Without a running Chrome there are no Chrome targets.
    ASSERT_TRUE(h->desktop->quit(observationChromePID));
    state().refreshRunningApps(false, false);
    h->deliver();
    const auto withoutChrome = state().browserTabPreviewTargets();
    EXPECT_EQ(withoutChrome.size(), 3);
    for (const auto& target : withoutChrome)
        EXPECT_EQ(target.key.browserKind, BrowserTabPreviewBrowserKind::accessibility);
}

TEST_F(TabObservationFixture, StartUpPassesRunAtOnceThenAfterFortyFiveHundredthsThenAfterOnePointTwoSeconds)
{
    front(observationChromePID);
    state().scheduleBrowserTabPreviewStartupObservation();
    h->deliver();
    const auto passes = [&] { return previews->count(BrowserTabPreviewSnapshotSource::lifecycle); };
    EXPECT_EQ(passes(), 1);
    h->advance(Duration(449));
    EXPECT_EQ(passes(), 1);
    h->advance(Duration(1));
    EXPECT_EQ(passes(), 2);
    h->advance(Duration(1199));
    EXPECT_EQ(passes(), 2);
    h->advance(Duration(1));
    EXPECT_EQ(passes(), 3);
    h->advance(5s);
    EXPECT_EQ(passes(), 3);
    for (const auto& snapshot : previews->snapshots)
        EXPECT_EQ(snapshot.browserProcess, observationChromePID) << "the frontmost browser";
    // The panel is hidden: the frontmost browser alone is read, keeping other windows' tabs.
    EXPECT_EQ(h->state->chromeTabValues().refreshRequests, 3);
    EXPECT_EQ(h->state->genericTabInventoryValues().accessibilityRefreshRequests, 0);

    // A new schedule replaces a sleeping one; previews turned off stop it at its next test.
    previews->snapshots.clear();
    state().scheduleBrowserTabPreviewStartupObservation();
    h->deliver();
    state().scheduleBrowserTabPreviewStartupObservation();
    h->deliver();
    EXPECT_EQ(passes(), 2) << "each schedule runs its first pass";
    setPreviewsOn(false);
    h->advance(3s);
    EXPECT_EQ(passes(), 2);
}

TEST_F(TabObservationFixture, APassWithTheFinderInFrontAndThePanelHiddenDoesNothing)
{
    front(observationFinderPID);
    state().scheduleBrowserTabPreviewStartupObservation();
    h->advance(3s);
    EXPECT_TRUE(previews->snapshots.isEmpty());
    EXPECT_EQ(h->state->chromeTabValues().refreshRequests + h->state->genericTabInventoryValues().accessibilityRefreshRequests, 0);

    // With the panel shown every browser family is read.
    h->panel->shown = true;
    state().scheduleBrowserTabPreviewStartupObservation();
    h->deliver();
    EXPECT_EQ(previews->count(BrowserTabPreviewSnapshotSource::lifecycle), 1);
    EXPECT_EQ(h->state->chromeTabValues().refreshRequests, 1);
    EXPECT_EQ(h->state->genericTabInventoryValues().accessibilityRefreshRequests, 1);
}

TEST_F(TabObservationFixture, OnlyTheLastBrowserBroughtForwardWithinTwelveHundredthsIsRefreshed)
{
    front(observationChromePID);
    state().scheduleBrowserTabObservationRefresh(QStringLiteral("com.google.Chrome"));
    h->advance(Duration(60));
    front(observationEdgePID);
    state().scheduleBrowserTabObservationRefresh(QStringLiteral("com.microsoft.edgemac"));
    h->advance(Duration(119));
    EXPECT_EQ(h->state->genericTabInventoryValues().accessibilityRefreshRequests, 0);
    h->advance(Duration(1));
    EXPECT_EQ(h->state->chromeTabValues().refreshRequests, 0) << "the replaced refresh never ran";
    EXPECT_EQ(h->state->genericTabInventoryValues().accessibilityRefreshRequests, 1) << "Edge is read through Accessibility";

    // Brought forward and away again within the wait: nothing.
    front(observationChromePID);
    state().scheduleBrowserTabObservationRefresh(QStringLiteral("com.google.Chrome"));
    front(observationFinderPID);
    h->advance(1s);
    EXPECT_EQ(h->state->chromeTabValues().refreshRequests, 0);
    EXPECT_EQ(h->state->genericTabInventoryValues().accessibilityRefreshRequests, 1);

    // Chrome in front at the end of the wait: read as Chrome.
    front(observationChromePID);
    state().scheduleBrowserTabObservationRefresh(QStringLiteral("com.google.Chrome"));
    h->advance(1s);
    EXPECT_EQ(h->state->chromeTabValues().refreshRequests, 1);
}

} // namespace
