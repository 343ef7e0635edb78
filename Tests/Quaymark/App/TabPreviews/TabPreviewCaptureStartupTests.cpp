#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/TabPreviews/ProgramTabPreviewCache.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <QDir>
#include <QScopeGuard>

namespace quaymark {
namespace tab_preview_capture_startup_tests {

// The program on the demo desktop with its tab-preview cache in the test's folder.
class TabPreviewCaptureOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // Chrome's tabs are read only while Full Disk Access is in force.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        // The program's own cache, in this test's cache folder.
        cache = quaymark::testing::programTabPreviewCache(*state);
        ASSERT_NE(cache, nullptr);
    }

    // The active tab of a Chrome window, once the state reports it.
    std::optional<BrowserTabPreviewTarget> activeTab(quint32 window) const
    {
        for (const BrowserTabPreviewTarget& target : state->browserTabPreviewTargets())
            if (target.windowID == window && target.isActive)
                return target;
        return std::nullopt;
    }
    // Lets the program's timers, its worker threads and the main loop run until `done`.
    bool runUntil(const std::function<bool()>& done)
    {
        return waitUntil(
            [&] {
                scheduler.advance(std::chrono::milliseconds(500));
                return done();
            },
            30000);
    }
    // The worker threads' answers brought home, without moving the clock.
    void settle()
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // One tick of the refresh loop at a time, each with the reads it started brought home.
    // This many ticks of the one-second refresh, each settled.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler.advance(std::chrono::seconds(1));
            settle();
        }
    }
    // Between ticks the loop runs, the clock standing, until `done` or the recorder's check of the
    // window in front has its answer (asked off the shared pool, on a queue of its own): the next
    // tick's snapshot would cancel a check still under way.
    bool tickUntil(const std::function<bool()>& done)
    {
        BrowserTabPreviewRecorder* recording = recorder();
        for (int i = 0; i < 30 && !done(); ++i) {
            scheduler.advance(std::chrono::seconds(1));
            settle();
            if (!done())
                waitUntil([&] { return done() || !recording || !recording->isCheckingFrontWindow(); }, 30000);
        }
        return done();
    }
    BrowserTabPreviewRecorder* recorder() const
    {
        const auto seam = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(state->seams().tabPreviews);
        return seam ? seam->recorder() : nullptr;
    }
    qint32 chromePID() const { return desktop->installedApplication(QStringLiteral("com.google.Chrome"))->info.pid; }

    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }

    std::shared_ptr<BrowserTabPreviewCache> cache;
    AppState* state = nullptr;
};

TEST_F(TabPreviewCaptureOnTheDemoDesktop, TheRecorderFollowsTheDemoTabsAndCapturesTheFrontWindowsActivePage)
{
    BrowserTabPreviewRecorder* recorder = this->recorder();
    ASSERT_NE(recorder, nullptr);
    // The demo's Chrome is frontmost; its front window 2101 shows its second tab.
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = activeTab(2101);
        return shown && recorder->activeKeysByWindow().value(2101) == shown->key;
    }));
    EXPECT_TRUE(recorder->isRunning());
    EXPECT_EQ(recorder->runtimeState(), BrowserTabPreviewRuntimeState::collecting);
    ASSERT_EQ(shown->url, QStringLiteral("https://doc.qt.io/qt-6/qwidget.html"));
    // Every Chrome window's active page is known, the private one's too.
    EXPECT_TRUE(recorder->activeKeysByWindow().contains(2103));

    std::optional<BrowserTabPreviewRecord> record;
    ASSERT_TRUE(runUntil([&] { return (record = cache->latestRecord(*shown)).has_value(); }));

    // The picture is the page's web area of the simulated window: its colour, its shape (the
    // window 1380 x 860 points, the page below 80 points of tab strip and toolbar), shrunk to 480.
    const QImage& picture = record->image;
    EXPECT_EQ(std::max(picture.width(), picture.height()), 480);
    EXPECT_NEAR(static_cast<double>(picture.width()) / picture.height(), 1380.0 / 780.0, 0.02);
    const QColor page = platform::SimulatedWindowServer::pagePictureColour(*shown->url);
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() / 2)), page);
    EXPECT_EQ(QColor(picture.pixel(4, 4)), page);
    EXPECT_EQ(record->url, shown->url);
    const QDir folder(cache->directory());
    const QString shownBase = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(shown->key));
    EXPECT_TRUE(folder.exists(shownBase + QStringLiteral(".json")));
    EXPECT_EQ(folder.entryList({shownBase + QStringLiteral("-*.preview")}, QDir::Files).size(), 1);

    // Only the front window's page was taken: the other windows' active tabs have no picture.
    for (const quint32 window : {2102u, 2103u, 2104u}) {
        const std::optional<BrowserTabPreviewTarget> other = activeTab(window);
        ASSERT_TRUE(other) << window;
        EXPECT_FALSE(cache->latestRecord(*other)) << window;
    }
}

TEST_F(TabPreviewCaptureOnTheDemoDesktop, AnotherTabSelectedInTheBrowserIsCapturedOnceItsWaitHasPassed)
{
    BrowserTabPreviewRecorder* recorder = this->recorder();
    ASSERT_NE(recorder, nullptr);
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] { return (shown = activeTab(2101)) && cache->latestRecord(*shown); }));

    ASSERT_TRUE(desktop->selectTab(chromePID(), QStringLiteral("13")));
    std::optional<BrowserTabPreviewTarget> selected;
    ASSERT_TRUE(tickUntil([&] {
        selected = activeTab(2101);
        return selected && selected->url == QStringLiteral("https://qcoro.dev/") && recorder->hasCaptureTask(*selected);
    }));
    // The new page waits its 0.3 s before it is taken.
    EXPECT_FALSE(cache->latestRecord(*selected));
    scheduler.advance(BrowserTabPreviewRecorder::captureDelay - std::chrono::milliseconds(1));
    settle();
    EXPECT_FALSE(cache->latestRecord(*selected));
    EXPECT_TRUE(recorder->hasCaptureTask(*selected));
    scheduler.advance(std::chrono::milliseconds(1));
    std::optional<BrowserTabPreviewRecord> record;
    ASSERT_TRUE(waitUntil([&] { return (record = cache->latestRecord(*selected)).has_value(); }, 30000));
    EXPECT_EQ(QColor(record->image.pixel(4, 4)), platform::SimulatedWindowServer::pagePictureColour(*selected->url));
    // The page shown before keeps its own picture.
    EXPECT_TRUE(cache->latestRecord(*shown));
}

TEST_F(TabPreviewCaptureOnTheDemoDesktop, APrivateWindowBroughtToTheFrontIsCapturedIntoMemoryOnly)
{
    BrowserTabPreviewRecorder* recorder = this->recorder();
    ASSERT_NE(recorder, nullptr);
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] { return (shown = activeTab(2101)) && cache->latestRecord(*shown); }));
    std::optional<BrowserTabPreviewTarget> secret = activeTab(2103);
    ASSERT_TRUE(secret);
    ASSERT_TRUE(secret->isPrivate);
    EXPECT_FALSE(cache->latestRecord(*secret));

    ASSERT_TRUE(desktop->raiseWindow(2103));
    // A tick at a time, each with its answers home: a clock that ran ahead of a busy machine's
    // answers would drop each window check for the next snapshot's.
    std::optional<BrowserTabPreviewRecord> secretRecord;
    ASSERT_TRUE(tickUntil([&] { return (secretRecord = cache->latestRecord(*secret)).has_value(); }));
    EXPECT_TRUE(secretRecord->isPrivate);

    // On disk: the ordinary tab's record and picture; nothing of the private tab.
    const QDir folder(cache->directory());
    const QString secretBase = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(secret->key));
    EXPECT_TRUE(folder.entryList({secretBase + QStringLiteral("*")}, QDir::Files | QDir::Hidden).isEmpty());
    const QStringList records = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
    EXPECT_FALSE(records.isEmpty());
    for (const QString& name : records) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto disk = BrowserTabPreviewCache::decodeDiskRecord(file.readAll());
        ASSERT_TRUE(disk);
        EXPECT_FALSE(disk->isPrivate) << qPrintable(name);
        EXPECT_NE(disk->url, secret->url);
    }
}

TEST_F(TabPreviewCaptureOnTheDemoDesktop, ThePanelParksTheRecorderWhenItHidesAndTheBrowserSwitchStopsIt)
{
    BrowserTabPreviewRecorder* recorder = this->recorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(delegate->mainPanel(), nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] { return (shown = activeTab(2101)) && cache->latestRecord(*shown); }));
    QList<BrowserTabPreviewRuntimeState> states;
    QObject context;
    QObject::connect(recorder, &BrowserTabPreviewRecorder::runtimeStateChanged, &context,
                     [&](BrowserTabPreviewRuntimeState s) { states.append(s); });

    panel.show(PanelDisplayReason::menu(), std::nullopt, false, false, false);
    ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
    panel.hide(PanelDisplayReason::menu(), false, false);
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); }));
    // Parked with the panel; the next report of tabs moves it on, for capturing goes on.
    ASSERT_TRUE(runUntil([&] { return states.contains(BrowserTabPreviewRuntimeState::panelHidden); }));
    EXPECT_TRUE(recorder->isRunning());

    // The browser switch off (the central state reads the program's store, the panel's views the
    // shared one): stopped, its cache kept.
    QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
    const bool moduleWasOn = shared.configuration().appearance.browserModuleEnabled;
    const auto restore = qScopeGuard([&] {
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = moduleWasOn; });
    });
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = false; });
    shared.updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = false; });
    ASSERT_TRUE(runUntil([&] { return !recorder->isRunning(); }));
    EXPECT_EQ(recorder->runtimeState(), BrowserTabPreviewRuntimeState::disabled);
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(cache->latestRecord(*shown));
    // And it stays stopped: the refresh loop starts it only with both switches on.
    scheduler.advance(std::chrono::seconds(3));
    settle();
    EXPECT_FALSE(recorder->isRunning());
}

// The demo desktop's window list reports every change of its browsers' tabs: a hidden panel reads
// the tabs of the browser in front once after it hides, then rests until a tab changes.
TEST_F(TabPreviewCaptureOnTheDemoDesktop, HiddenTicksAskTheBrowserInFrontAgainOnlyAfterItsTabsChange)
{
    BrowserTabPreviewRecorder* recorder = this->recorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(delegate->mainPanel(), nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] { return (shown = activeTab(2101)) && cache->latestRecord(*shown); }));
    panel.show(PanelDisplayReason::menu(), std::nullopt, false, false, false);
    ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
    panel.hide(PanelDisplayReason::menu(), false, false);
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); }));
    const auto restsUntilAChange = [&] {
        const auto& loop = state->refreshLoopValues();
        return loop.restsUntilTick > 0 && loop.restsForTabPreviews && loop.lastBackgroundTabRead
            && loop.lastBackgroundTabRead->windowListChanges == loop.windowListChanges;
    };
    // The read after the hiding, brought home; then the tick rests.
    tick(6);
    ASSERT_TRUE(tickUntil(restsUntilAChange)) << "the hidden tick never rested with Chrome in front";

    const int requests = state->chromeTabValues().refreshRequests;
    const int applied = recorder->appliedSnapshots();
    const int answers = desktop->scriptRunner().repeatedAnswers();
    const qint64 ran = state->refreshLoopValues().ticksRun;
    tick(12);
    EXPECT_EQ(state->chromeTabValues().refreshRequests, requests) << "Chrome's tabs were read again with nothing changed";
    EXPECT_EQ(recorder->appliedSnapshots(), applied) << "the same tabs are no new snapshot";
    EXPECT_EQ(desktop->scriptRunner().repeatedAnswers(), answers) << "Chrome was asked again with nothing changed";
    // Only the hidden panel's own due ticks run (the slow checks, a keep-warm render).
    EXPECT_LE(state->refreshLoopValues().ticksRun - ran, 3) << "the hidden tick ran with nothing due";

    // A tab renamed in the background is read within the next read tick and reaches the recorder.
    ASSERT_TRUE(desktop->updateTab(chromePID(), shown->key.tabID, QStringLiteral("Renamed"), *shown->url));
    ASSERT_TRUE(tickUntil([&] {
        const auto now = activeTab(2101);
        return now && now->title == QStringLiteral("Renamed");
    }));
    tick(1); // the read came home after that tick's report
    EXPECT_GT(recorder->appliedSnapshots(), applied);
    EXPECT_GT(state->chromeTabValues().refreshRequests, requests);

    // Then it rests again, once what the change started has landed (the window list it changed
    // is read again and brings its own read of the tabs).
    tick(6);
    ASSERT_TRUE(tickUntil(restsUntilAChange));
    const int afterChange = state->chromeTabValues().refreshRequests;
    tick(12);
    EXPECT_EQ(state->chromeTabValues().refreshRequests, afterChange) << "Chrome's tabs were read again after the change was read";
}

// The hidden panel's due ticks hand the recorder the same tabs again: while the window list has
// not changed, the window found in front still is, and its page was taken, so nobody asks which
// window is in front again; another Chrome window raised is asked for, and its page taken.
TEST_F(TabPreviewCaptureOnTheDemoDesktop, TheSameTabsAgainAskForTheWindowInFrontOnlyAfterTheWindowListChanged)
{
    BrowserTabPreviewRecorder* recorder = this->recorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(delegate->mainPanel(), nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] { return (shown = activeTab(2101)) && cache->latestRecord(*shown); }));
    if (panel.isShown()) {
        panel.hide(PanelDisplayReason::menu(), false, false);
        ASSERT_TRUE(runUntil([&] { return !panel.isShown(); }));
    }
    // What the hiding started, brought home.
    tick(70);
    const int checks = recorder->frontmostWindowChecks();
    const int repeated = recorder->repeatedSnapshots();
    // Two minutes of due ticks (the slow checks, the keep-warm looks), each handing the same tabs.
    tick(120);
    EXPECT_GT(recorder->repeatedSnapshots(), repeated) << "no due tick handed the recorder the tabs";
    EXPECT_EQ(recorder->frontmostWindowChecks(), checks) << "the window in front was asked for again with nothing changed";

    std::optional<BrowserTabPreviewTarget> other = activeTab(2102);
    ASSERT_TRUE(other.has_value());
    ASSERT_FALSE(cache->latestRecord(*other)) << "the window behind was taken before it came to the front";
    ASSERT_TRUE(desktop->raiseWindow(2102));
    ASSERT_TRUE(tickUntil([&] { return (other = activeTab(2102)) && cache->latestRecord(*other); }))
        << "the raised window's page was not taken";
    EXPECT_GT(recorder->frontmostWindowChecks(), checks);
}

} // namespace tab_preview_capture_startup_tests
} // namespace quaymark
