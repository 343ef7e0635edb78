#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionGrantWatcher.hpp"
#include "Services/Permissions/PermissionGuideService.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"

#include <gtest/gtest.h>

#include <vector>
#include "Support/InlineExecutors.hpp"

using namespace quaymark;
using namespace std::chrono_literals;
using Pane = PermissionGuidancePane;
using Status = TCCPermissionStatus;

namespace {

// Records what the guide asks of the panel.
struct RecordingPanel final : PermissionGuidancePanel {
    std::vector<Pane> guided;
    std::vector<QStringList> offered;
    std::vector<QRect> sources;
    int closes = 0;
    QString locale;
    void setLocaleIdentifier(const QString& identifier) override { locale = identifier; }
    void guide(Pane pane, const QStringList& apps, const QRect& rect) override
    {
        guided.push_back(pane);
        offered.push_back(apps);
        sources.push_back(rect);
    }
    void close(bool returnToPrevious) override
    {
        EXPECT_TRUE(returnToPrevious);
        ++closes;
    }
};

// The guide over gates that read at once from settable states, on a manual scheduler.
struct GuideFixture {
    ManualScheduler scheduler;
    RecordingPanel panel;
    std::vector<Pane> openedPanes;
    bool trusted = false;
    Status fullDiskAccess = Status::denied;
    bool fullDiskAccessUsable = false; // the open test of the running process
    Status screenRecordingOwn = Status::denied;
    Status screenRecordingFresh = Status::denied;
    int fullDiskAccessSamplings = 0;
    int screenRecordingSamplings = 0;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    ScreenRecordingSnapshotStore screenRecordingStore;
    std::unique_ptr<FullDiskAccessGate> fullDiskAccessGate;
    std::unique_ptr<ScreenRecordingGate> screenRecordingGate;
    std::unique_ptr<PermissionGuideService> guide;

    explicit GuideFixture(QString executablePath = QStringLiteral("/usr/bin/quaymark"))
    {
        FullDiskAccessGate::Readers fda;
        fda.status = [this] { return fullDiskAccess; };
        fda.fresh = [this] {
            ++fullDiskAccessSamplings;
            return fullDiskAccess;
        };
        fda.currentProcess = [this] { return fullDiskAccessUsable ? Status::allowed : Status::denied; };
        fullDiskAccessGate = std::make_unique<FullDiskAccessGate>(fda, scheduler.clock(), quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        ScreenRecordingGate::Readers sr;
        sr.currentStatus = [this] { return screenRecordingOwn; };
        sr.fresh = [this] {
            ++screenRecordingSamplings;
            return screenRecordingFresh;
        };
        screenRecordingGate = std::make_unique<ScreenRecordingGate>(sr, scheduler.clock(), quaymark::testing::inlineReadings<ScreenRecordingGate::Reading>());

        PermissionGuideService::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.panel = &panel;
        deps.openPane = [this](Pane pane) { openedPanes.push_back(pane); };
        deps.isAccessibilityTrusted = [this] { return trusted; };
        deps.fullDiskAccessGate = fullDiskAccessGate.get();
        deps.fullDiskAccessStore = &fullDiskAccessStore;
        deps.screenRecordingGate = screenRecordingGate.get();
        deps.screenRecordingStore = &screenRecordingStore;
        deps.pointerLocation = [] { return QPoint(500, 300); };
        deps.executablePath = std::move(executablePath);
        deps.localeIdentifier = QStringLiteral("zh-Hans");
        guide = std::make_unique<PermissionGuideService>(std::move(deps));
    }
};

TEST(PermissionGuideServiceTest, OpensTheGuidanceForEachPaneFromAroundThePointer)
{
    const Pane panes[] = {Pane::accessibility, Pane::fullDiskAccess, Pane::screenRecording};
    for (const Pane pane : panes) {
        GuideFixture f;
        switch (pane) {
        case Pane::accessibility: f.guide->requestAccessibility(); break;
        case Pane::fullDiskAccess: f.guide->requestFullDiskAccess(); break;
        case Pane::screenRecording: f.guide->requestScreenRecording(); break;
        }
        ASSERT_EQ(f.panel.guided, std::vector<Pane>{pane});
        EXPECT_EQ(f.openedPanes, std::vector<Pane>{pane});
        EXPECT_EQ(f.panel.sources.front(), QRect(484, 284, 32, 32));
        EXPECT_TRUE(f.panel.offered.front().isEmpty()); // not run from a bundle: nothing to drag
        EXPECT_EQ(f.panel.locale, QStringLiteral("zh-Hans"));
        EXPECT_TRUE(f.guide->isWatching(pane));
        EXPECT_EQ(f.panel.closes, 0);
    }
}

TEST(PermissionGuideServiceTest, OffersTheBundleOnlyWhenRunFromOne)
{
    struct Case {
        const char* executable;
        QStringList expected;
    };
    const Case cases[] = {
        {"/Applications/Quaymark.app/Contents/MacOS/Quaymark", {QStringLiteral("/Applications/Quaymark.app")}},
        {"/Applications/QUAYMARK.APP/Contents/MacOS/Quaymark", {QStringLiteral("/Applications/QUAYMARK.APP")}},
        {"/usr/bin/quaymark", {}},
        {"/opt/app/bin/quaymark", {}},
        {"/home/u/Quaymark.appimage/quaymark", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermissionGuideService::suggestedApplications(QString::fromUtf8(c.executable)), c.expected) << c.executable;
}

TEST(PermissionGuideServiceTest, AccessibilityAlreadyGrantedClosesAtOnceWithoutWaiting)
{
    GuideFixture f;
    f.trusted = true;
    int granted = 0;
    f.guide->requestAccessibility([&] { ++granted; });
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(f.panel.closes, 1);
    EXPECT_FALSE(f.guide->isWatching(Pane::accessibility));
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
}

TEST(PermissionGuideServiceTest, AccessibilityIsPolledEveryHalfSecondUntilGranted)
{
    GuideFixture f;
    int granted = 0;
    f.guide->requestAccessibility([&] { ++granted; });
    f.scheduler.advance(1500ms);
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(f.scheduler.pendingCount(), 1);
    f.trusted = true;
    f.scheduler.advance(499ms);
    EXPECT_EQ(granted, 0);
    f.scheduler.advance(1ms);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(f.panel.closes, 1);
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
    f.scheduler.advance(5s);
    EXPECT_EQ(granted, 1);
}

TEST(PermissionGuideServiceTest, FullDiskAccessGrantedEndsTheWatchAfterTheFirstSampleAndFillsTheStore)
{
    GuideFixture f;
    f.fullDiskAccess = Status::allowed;
    f.fullDiskAccessUsable = true;
    int granted = 0;
    f.guide->requestFullDiskAccess([&] { ++granted; });
    f.scheduler.advance(499ms);
    EXPECT_EQ(f.fullDiskAccessSamplings, 0);
    f.scheduler.advance(1ms);
    EXPECT_EQ(f.fullDiskAccessSamplings, 1);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(f.panel.closes, 1);
    EXPECT_EQ(f.fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::effective);
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
}

TEST(PermissionGuideServiceTest, AGrantThatNeedsARestartStillEndsTheWatch)
{
    GuideFixture f;
    f.guide->requestFullDiskAccess([] {});
    int granted = 0;
    f.guide->requestFullDiskAccess([&] { ++granted; });
    f.scheduler.advance(1s); // two denied samples
    EXPECT_EQ(f.fullDiskAccessSamplings, 2);
    EXPECT_EQ(granted, 0);
    f.fullDiskAccess = Status::allowed; // the system grants it; this process still cannot open
    f.scheduler.advance(500ms);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(f.fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::needsRestart);
    EXPECT_FALSE(f.guide->isWatching(Pane::fullDiskAccess));
}

TEST(PermissionGuideServiceTest, ANewScreenRecordingRequestReplacesTheWatchAndDropsTheOldCompletion)
{
    GuideFixture f;
    int first = 0, second = 0;
    f.guide->requestScreenRecording([&] { ++first; });
    f.scheduler.advance(1s); // the first watch sleeps
    f.guide->requestScreenRecording([&] { ++second; });
    EXPECT_EQ(f.panel.guided.size(), 2u);
    f.scheduler.advance(1s); // the first watch's wake-up is gone
    EXPECT_EQ(f.screenRecordingSamplings, 0);
    f.scheduler.advance(1s);
    EXPECT_EQ(f.screenRecordingSamplings, 1);
    EXPECT_EQ(f.screenRecordingStore.effectiveState(), ScreenRecordingEffectiveState::unavailable);
    f.screenRecordingFresh = Status::allowed;
    f.scheduler.advance(2s);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(f.panel.closes, 1);
    EXPECT_EQ(f.screenRecordingStore.effectiveState(), ScreenRecordingEffectiveState::needsRestart);
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
}

TEST(PermissionGuideServiceTest, StoppingLeavesThePanelOpenAndCallsNoCompletionLater)
{
    GuideFixture f;
    int granted = 0;
    f.guide->requestAccessibility([&] { ++granted; });
    f.guide->requestFullDiskAccess([&] { ++granted; });
    f.guide->requestScreenRecording([&] { ++granted; });
    f.scheduler.advance(600ms);
    f.guide->stopWatching();
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
    f.trusted = true;
    f.fullDiskAccess = Status::allowed;
    f.screenRecordingFresh = Status::allowed;
    f.scheduler.advance(10s);
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(f.panel.closes, 0);
    for (const Pane pane : {Pane::accessibility, Pane::fullDiskAccess, Pane::screenRecording})
        EXPECT_FALSE(f.guide->isWatching(pane));
}

TEST(PermissionGuideServiceTest, AWatchForOnePermissionLeavesTheOthersRunning)
{
    GuideFixture f;
    int fullDisk = 0, screen = 0;
    f.guide->requestFullDiskAccess([&] { ++fullDisk; });
    f.guide->requestScreenRecording([&] { ++screen; });
    f.fullDiskAccess = Status::allowed;
    f.scheduler.advance(500ms);
    EXPECT_EQ(fullDisk, 1);
    EXPECT_TRUE(f.guide->isWatching(Pane::screenRecording));
    f.screenRecordingFresh = Status::allowed;
    f.scheduler.advance(1500ms);
    EXPECT_EQ(screen, 1);
}

TEST(PermissionGuideServiceTest, ADestroyedGuideLeavesNothingScheduled)
{
    GuideFixture f;
    f.guide->requestAccessibility();
    f.guide->requestScreenRecording();
    f.guide.reset();
    EXPECT_EQ(f.scheduler.pendingCount(), 0);
}

TEST(PermissionGrantWatcherTest, TestsAtOnceKeepsTheFirstCompletionAndStopsWhenCancelled)
{
    ManualScheduler scheduler;
    bool granted = false;
    int asks = 0;
    PermissionGrantWatcher watcher(scheduler, 500ms, [&] {
        ++asks;
        return granted;
    });
    std::vector<int> calls;
    watcher.start([&] { calls.push_back(1); });
    EXPECT_EQ(asks, 1);
    watcher.start([&] { calls.push_back(2); }); // a running watch keeps its completion
    EXPECT_EQ(asks, 1);
    scheduler.advance(1s);
    EXPECT_EQ(asks, 3);
    granted = true;
    scheduler.advance(500ms);
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_FALSE(watcher.isWatching());

    granted = false;
    watcher.start([&] { calls.push_back(3); });
    watcher.cancel();
    granted = true;
    scheduler.advance(5s);
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
