#include "Services/BrowserTabPreviewCaptureLimiter.hpp"
#include "Services/BrowserTabPreviewCaptureService.hpp"
#include "Services/BrowserTabPreviewRecorder.hpp"

#include "EventLoopWait.hpp"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QPromise>
#include <QTemporaryDir>

#include <memory>

namespace quaymark {
namespace tab_preview_recorder_tests {

using State = BrowserTabPreviewRuntimeState;
using Completeness = BrowserTabPreviewSnapshotCompleteness;

constexpr qint32 chromePID = 512;
constexpr qint32 otherPID = 900;
constexpr quint32 frontWindow = 2101;
constexpr quint32 backWindow = 2102;

// A Chrome tab as the inventory reports it.
BrowserTabPreviewTarget chromeTab(quint32 window, const QString& tabID, const QString& url, bool active = true,
                                  bool isPrivate = false, const QString& title = QStringLiteral("Page"),
                                  qint32 pid = chromePID)
{
    ChromeWindowTabsInfo info;
    info.systemWindowID = window;
    info.chromeWindowID = QString::number(window);
    ChromeTabInfo tab;
    tab.chromeWindowID = info.chromeWindowID;
    tab.chromeTabID = tabID;
    tab.title = title;
    tab.url = url;
    tab.isActive = active;
    tab.isIncognito = isPrivate;
    return BrowserTabPreviewTarget::chrome(tab, info, pid, QRectF(0, 0, 800, 600));
}

BrowserTabPreviewTarget diaTab(quint32 window, const QString& url)
{
    GenericTabInfo tab;
    tab.id = QStringLiteral("dia:4F2A:12");
    tab.ownerPID = chromePID;
    tab.windowID = window;
    tab.windowFrame = QRectF(0, 0, 800, 600);
    tab.title = QStringLiteral("Docs");
    tab.url = url;
    tab.bundleIdentifier = BrowserTabPreviewRecorder::diaBundleIdentifier;
    tab.isSelected = true;
    return BrowserTabPreviewTarget::accessibility(tab);
}

BrowserTabPreviewSnapshot snapshotOf(QList<BrowserTabPreviewTarget> targets, Completeness completeness = Completeness::partial)
{
    BrowserTabPreviewSnapshot snapshot;
    snapshot.targets = std::move(targets);
    snapshot.completeness = completeness;
    snapshot.source = BrowserTabPreviewSnapshotSource::panel;
    return snapshot;
}

QString identityOf(const BrowserTabPreviewTarget& target)
{
    return BrowserTabPreviewCache::logicalIdentity(target.key);
}

QImage pagePicture(const QColor& colour)
{
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QCoro::Task<void> storeNow(BrowserTabPreviewCache* cache, QImage image, BrowserTabPreviewTarget target)
{
    cache->store(image, target.key, BrowserTabPreviewCache::logicalIdentity(target.key), target.title, target.url,
                 target.isPrivate);
    co_return;
}

// The recorder's cache operations run at once on a real cache in a test folder; calls are noted.
class ImmediateCache final : public BrowserTabPreviewRecorderCache {
public:
    explicit ImmediateCache(BrowserTabPreviewCache& cache) : m_cache(cache) {}

    QCoro::Task<void> loadIndex() override
    {
        ++loads;
        m_cache.loadIndex();
        co_return;
    }
    QCoro::Task<void> removeIdentity(QString identity) override
    {
        removed.append(identity);
        m_cache.remove(BrowserTabPreviewKey{}, identity);
        co_return;
    }
    QCoro::Task<void> reconcile(QList<BrowserTabPreviewTarget> targets) override
    {
        reconciled.append(targets);
        m_cache.reconcile(targets);
        co_return;
    }
    QCoro::Task<void> clear() override
    {
        ++clears;
        m_cache.clear();
        co_return;
    }
    QCoro::Task<BrowserTabPreviewCache::Stats> stats() override { co_return m_cache.stats(); }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> cachedRecord(BrowserTabPreviewTarget target) override
    {
        co_return m_cache.latestRecord(target);
    }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> cachedRecord(QString url, QString browserIdentifier) override
    {
        co_return m_cache.latestRecord(url, browserIdentifier);
    }

    int loads = 0;
    int clears = 0;
    QStringList removed;
    QList<QList<BrowserTabPreviewTarget>> reconciled;

private:
    BrowserTabPreviewCache& m_cache;
};

template <typename T>
struct Pending {
    QPromise<T> promise;
    QFuture<T> future;
    Pending() : future(promise.future()) { promise.start(); }
    void resolve(T value)
    {
        promise.addResult(std::move(value));
        promise.finish();
    }
    void resolveIfPending(T value)
    {
        if (!future.isFinished())
            resolve(std::move(value));
    }
};

// The recorder over a manual clock, a real cache in a test folder and fakes of the window server,
// the browsers and the picture taking. By default Chrome is frontmost, its window 2101 is the
// front window, Screen Recording is in force and every picture is a plain page.
class RecorderTest : public ::testing::Test {
public:
    void SetUp() override { makeRecorder(); }

    void makeRecorder(bool permission = true)
    {
        recorder.reset();
        store = std::make_unique<BrowserTabPreviewCache>([this] { return scheduler.clock().now(); },
                                                         dir.filePath(QStringLiteral("previews")),
                                                         BrowserTabPreviewCache::defaultDiskByteLimit,
                                                         BrowserTabPreviewCache::defaultMemoryByteLimit);
        cache = std::make_shared<ImmediateCache>(*store);

        BrowserTabPreviewCaptureService::Dependencies service;
        service.limiter = &limiter;
        service.imageCapture = [this](BrowserTabPreviewTarget target) -> QFuture<std::optional<QImage>> {
            captured.append(target);
            captureTimes.append(scheduler.clock().monotonic());
            if (holdPictures) {
                heldPictures.push_back(std::make_unique<Pending<std::optional<QImage>>>());
                return heldPictures.back()->future;
            }
            return QtFuture::makeReadyFuture(std::optional<QImage>(pagePicture(pictureColour)));
        };
        service.store = [this](QImage image, BrowserTabPreviewTarget target) {
            return storeNow(store.get(), std::move(image), std::move(target));
        };
        service.frontmostProcess = [this] { return frontPID; };

        BrowserTabPreviewRecorder::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.cache = cache;
        deps.captureService = std::make_shared<BrowserTabPreviewCaptureService>(std::move(service));
        deps.frontmostProcess = [this] { return frontPID; };
        deps.screenRecordingEffective = permission;
        deps.readScreenRecordingEffective = [this] {
            ++permissionReads;
            permissionReadings.push_back(std::make_unique<Pending<bool>>());
            return permissionReadings.back()->future;
        };
        deps.activeWindowID = [this](QSet<quint32> windows) -> QFuture<std::optional<quint32>> {
            activeWindowQuestions.append(windows);
            if (holdActiveWindow) {
                heldActiveWindows.push_back(std::make_unique<Pending<std::optional<quint32>>>());
                return heldActiveWindows.back()->future;
            }
            const std::optional<quint32> answer =
                activeWindow && windows.contains(*activeWindow) ? activeWindow : std::nullopt;
            return QtFuture::makeReadyFuture(answer);
        };
        deps.automationAllowed = [this](QString bundleIdentifier) {
            automationAsked.append(bundleIdentifier);
            return diaAutomation;
        };
        deps.isChromeTabActive = [this](QString tabID) {
            chromeActiveAsked.append(tabID);
            return QtFuture::makeReadyFuture(chromeSaysActive);
        };
        deps.focusDiaTab = [this](GenericTabInfo tab) {
            diaFocused.append(tab);
            diaFocusTimes.append(scheduler.clock().monotonic());
            return QtFuture::makeReadyFuture(diaFocusWorks);
        };
        deps.isDiaTabActive = [this](GenericTabInfo) {
            diaActiveTimes.append(scheduler.clock().monotonic());
            return QtFuture::makeReadyFuture(true);
        };
        deps.eventMonitor = monitor;
        deps.looksUnready = [this](const QImage& image) { return blankPictures && QColor(image.pixel(0, 0)) == Qt::black; };
        deps.hasVideoID = [](const std::optional<QString>& url) { return url && url->contains(QLatin1String("/watch")); };
        deps.log = [this](const QString& line) { logLines.append(line); };
        recorder = std::make_unique<BrowserTabPreviewRecorder>(std::move(deps));
    }

    // What is still pending ends now, while everything it reaches is still there.
    void TearDown() override
    {
        recorder.reset();
        for (auto& pending : heldPictures)
            pending->resolveIfPending(std::nullopt);
        for (auto& pending : heldActiveWindows)
            pending->resolveIfPending(std::nullopt);
        for (auto& pending : permissionReadings)
            pending->resolveIfPending(false);
        settleEvents();
    }

    void advance(double secondsToAdvance) { scheduler.advance(seconds(secondsToAdvance)); }
    void settleEvents()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The permission re-read the recorder started last answers.
    void answerPermission(bool effective)
    {
        ASSERT_FALSE(permissionReadings.empty());
        permissionReadings.back()->resolve(effective);
        settleEvents();
        ASSERT_TRUE(waitUntil([this] { return !recorder->isRefreshingPermission(); }));
    }
    QStringList stateLines() const { return logLines.filter(QStringLiteral("Browser tab preview state")); }
    QStringList capturedTabs() const
    {
        QStringList ids;
        for (const BrowserTabPreviewTarget& target : captured)
            ids.append(target.key.tabID);
        return ids;
    }
    std::optional<BrowserTabPreviewRecord> stored(const BrowserTabPreviewTarget& target) { return store->latestRecord(target); }
    QStringList filesOf(const BrowserTabPreviewTarget& target) const
    {
        const QString base = BrowserTabPreviewCache::diskBaseName(identityOf(target));
        return QDir(store->directory()).entryList({base + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    }
    void scroll() { monitor->send({platform::GlobalEventType::ScrollWheel}); }

    // Chrome tabs of the front window 2101 and of the window behind it (made at run time: the
    // browser identifier they carry is a static of another file).
    const BrowserTabPreviewTarget docs = chromeTab(frontWindow, QStringLiteral("12"), QStringLiteral("https://doc.qt.io/qwidget"));
    const BrowserTabPreviewTarget issues =
        chromeTab(frontWindow, QStringLiteral("11"), QStringLiteral("https://git.example.org/issues"), false);
    const BrowserTabPreviewTarget issuesActive =
        chromeTab(frontWindow, QStringLiteral("11"), QStringLiteral("https://git.example.org/issues"));
    const BrowserTabPreviewTarget docsInactive =
        chromeTab(frontWindow, QStringLiteral("12"), QStringLiteral("https://doc.qt.io/qwidget"), false);
    const BrowserTabPreviewTarget weather = chromeTab(backWindow, QStringLiteral("21"), QStringLiteral("https://weather.example.com/"));

    QTemporaryDir dir;
    ManualScheduler scheduler;
    BrowserTabPreviewCaptureLimiter limiter;
    std::unique_ptr<BrowserTabPreviewCache> store;
    std::shared_ptr<ImmediateCache> cache;
    std::shared_ptr<platform::SimulatedEventMonitor> monitor = std::make_shared<platform::SimulatedEventMonitor>();
    std::unique_ptr<BrowserTabPreviewRecorder> recorder;

    std::optional<qint32> frontPID = chromePID;
    std::optional<quint32> activeWindow = frontWindow;
    bool holdActiveWindow = false;
    bool holdPictures = false;
    bool blankPictures = false;
    QColor pictureColour = Qt::darkCyan;
    bool chromeSaysActive = true;
    bool diaAutomation = true;
    bool diaFocusWorks = true;

    int permissionReads = 0;
    std::vector<std::unique_ptr<Pending<bool>>> permissionReadings;
    std::vector<std::unique_ptr<Pending<std::optional<quint32>>>> heldActiveWindows;
    std::vector<std::unique_ptr<Pending<std::optional<QImage>>>> heldPictures;
    QList<QSet<quint32>> activeWindowQuestions;
    QList<BrowserTabPreviewTarget> captured;
    QList<Duration> captureTimes;
    QStringList automationAsked;
    QStringList chromeActiveAsked;
    QList<GenericTabInfo> diaFocused;
    QList<Duration> diaFocusTimes;
    QList<Duration> diaActiveTimes;
    QStringList logLines;
};

// MARK: Life cycle and state

TEST_F(RecorderTest, SnapshotsBeforeStartAndAfterStopChangeAndLogNothing)
{
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    advance(1);
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(logLines.isEmpty());

    recorder->start();
    recorder->stop(false);
    logLines.clear();
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    advance(1);
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(RecorderTest, StateFollowsStartSnapshotsPanelHidingAndStopWithOneLogLinePerChange)
{
    recorder->start();
    EXPECT_EQ(recorder->runtimeState(), State::collecting);
    recorder->ingest(snapshotOf({}));
    recorder->transition(State::panelHidden, QStringLiteral("panel-hidden"));
    recorder->transition(State::panelHidden, QStringLiteral("panel-hidden"));
    recorder->ingest(snapshotOf({}, Completeness::failed));
    recorder->stop(false);
    EXPECT_EQ(recorder->runtimeState(), State::disabled);
    EXPECT_FALSE(recorder->isRunning());
    EXPECT_EQ(stateLines(), (QStringList{QStringLiteral("Browser tab preview state -> collecting, reason start"),
                                         QStringLiteral("Browser tab preview state -> panelHidden, reason panel-hidden"),
                                         QStringLiteral("Browser tab preview state -> collecting, reason snapshot-received"),
                                         QStringLiteral("Browser tab preview state -> disabled, reason stop")}));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Browser tab preview snapshot: 0 targets, completeness failed, source panel")));
}

TEST_F(RecorderTest, WithoutThePermissionSnapshotsRecordNothingAndTheFirstOneCancelsPendingCaptures)
{
    makeRecorder(false);
    recorder->start();
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());

    // Granted: the next snapshot collects and captures; lost during the wait: the capture goes.
    recorder->applyScreenRecordingEffective(true);
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    EXPECT_EQ(recorder->runtimeState(), State::collecting);
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    const quint64 generation = recorder->generation();
    recorder->applyScreenRecordingEffective(false);
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);
    EXPECT_EQ(recorder->generation(), generation + 1);
    advance(1);
    EXPECT_TRUE(captured.isEmpty());

    // Later snapshots without the permission change nothing more.
    const quint64 stillAt = recorder->generation();
    recorder->ingest(snapshotOf({issuesActive}, Completeness::complete));
    EXPECT_EQ(recorder->generation(), stillAt);
    EXPECT_EQ(recorder->latestTargetsByKey().keys(), QList<BrowserTabPreviewKey>{docs.key});
    EXPECT_EQ(stateLines().filter(QStringLiteral("reason permission")).size(), 1);
}

TEST_F(RecorderTest, StartingAgainOnlyRereadsThePermissionAndNeverTwoReadsAtOnce)
{
    recorder->start();
    EXPECT_EQ(permissionReads, 1);
    EXPECT_EQ(cache->loads, 1);
    EXPECT_TRUE(monitor->monitorCount() == 1);
    recorder->start();
    recorder->start();
    EXPECT_EQ(permissionReads, 1);
    answerPermission(true);
    EXPECT_FALSE(recorder->isRefreshingPermission());
    recorder->start();
    EXPECT_EQ(permissionReads, 2);
    EXPECT_EQ(cache->loads, 1);
    EXPECT_EQ(monitor->monitorCount(), 1);

    // A reading that the permission is gone parks the running recorder.
    answerPermission(false);
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    EXPECT_FALSE(recorder->isScreenRecordingEffective());

    // A reading that arrives after stop is dropped; stopping removes the scroll monitor.
    recorder->start();
    recorder->stop(false);
    EXPECT_EQ(monitor->monitorCount(), 0);
    answerPermission(true);
    EXPECT_FALSE(recorder->isScreenRecordingEffective());
}

TEST_F(RecorderTest, StopKeepsTheCacheUnlessAskedToClearIt)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    ASSERT_TRUE(stored(docs));
    recorder->stop(false);
    EXPECT_EQ(cache->clears, 0);
    EXPECT_TRUE(stored(docs));
    EXPECT_EQ(recorder->captureFailures() + recorder->captureCancellations(), 0);

    recorder->start();
    recorder->stop(true);
    EXPECT_EQ(cache->clears, 1);
    EXPECT_FALSE(stored(docs));
    EXPECT_EQ(stateLines().last(), QStringLiteral("Browser tab preview state -> disabled, reason stop-requested-clear"));
}

// MARK: What snapshots leave behind

TEST_F(RecorderTest, PartialSnapshotsMergeAndCompleteOnesReplaceAndForget)
{
    frontPID = otherPID; // no captures: only the bookkeeping
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    recorder->ingest(snapshotOf({issuesActive, docsInactive}));
    EXPECT_EQ(recorder->latestTargetsByKey().size(), 3);
    EXPECT_EQ(recorder->activeKeysByWindow().value(frontWindow), issuesActive.key);
    EXPECT_EQ(recorder->activeKeysByWindow().value(backWindow), weather.key);
    // The later target with the same key wins.
    EXPECT_FALSE(recorder->latestTargetsByKey().value(docs.key).isActive);

    recorder->ingest(snapshotOf({}, Completeness::complete));
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(recorder->latestTargetsByIdentity().isEmpty());
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(recorder->privateStateByIdentity().isEmpty());
    // Only snapshots with targets look for pictures filed under an older identity of a tab.
    ASSERT_EQ(cache->reconciled.size(), 2);
    EXPECT_EQ(cache->reconciled[1], (QList<BrowserTabPreviewTarget>{issuesActive, docsInactive}));
}

TEST_F(RecorderTest, CompleteSnapshotsCancelTheCapturesOfTabsThatAreGoneAndPartialOnesNever)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    ASSERT_TRUE(recorder->hasCaptureTask(docs));
    recorder->ingest(snapshotOf({weather}));
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    recorder->ingest(snapshotOf({weather}, Completeness::complete));
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);
    advance(1);
    EXPECT_TRUE(captured.isEmpty());
}

TEST_F(RecorderTest, AWindowWhoseActiveTabIsNoWebPageHasNoActiveKey)
{
    GenericTabInfo blank;
    blank.id = QStringLiteral("700:3001:0:Blank");
    blank.ownerPID = 700;
    blank.windowID = 3001;
    blank.url = QStringLiteral("about:blank");
    blank.isSelected = true;
    frontPID = 700;
    activeWindow = 3001;
    recorder->start();
    recorder->ingest(snapshotOf({BrowserTabPreviewTarget::accessibility(blank)}, Completeness::complete));
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(activeWindowQuestions.isEmpty());
    advance(1);
    EXPECT_TRUE(captured.isEmpty());
}

TEST_F(RecorderTest, ATabMovingIntoAPrivateWindowLosesItsCaptureAndEveryPictureOnDisk)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    ASSERT_EQ(filesOf(docs).size(), 2); // its record and its picture

    // Seen again in a private window while a capture of it runs.
    BrowserTabPreviewTarget hidden = docs;
    hidden.isPrivate = true;
    recorder->captureIfNeeded(docs, 0);
    ASSERT_TRUE(recorder->hasCaptureTask(docs));
    recorder->ingest(snapshotOf({hidden}));
    EXPECT_EQ(cache->removed, QStringList{identityOf(docs)});
    EXPECT_TRUE(filesOf(docs).isEmpty());
    EXPECT_FALSE(store->latestRecord(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);

    // Captured while private: kept in memory only.
    recorder->captureIfNeeded(hidden, 0);
    advance(0.3);
    ASSERT_TRUE(stored(hidden));
    EXPECT_TRUE(stored(hidden)->isPrivate);
    EXPECT_TRUE(filesOf(docs).isEmpty());

    // Back in an ordinary window: only a running capture goes.
    recorder->captureIfNeeded(hidden, 0);
    recorder->ingest(snapshotOf({docs}));
    EXPECT_EQ(cache->removed.size(), 1);
    EXPECT_EQ(recorder->captureCancellations(), 2);
}

TEST_F(RecorderTest, AFrontmostPrivateTabIsCapturedIntoMemoryAndNothingOfItReachesTheFolder)
{
    const BrowserTabPreviewTarget secret =
        chromeTab(frontWindow, QStringLiteral("31"), QStringLiteral("https://shop.example.com/search?q=gift"), true, true);
    recorder->start();
    recorder->ingest(snapshotOf({secret}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(capturedTabs(), QStringList{QStringLiteral("31")});
    ASSERT_TRUE(stored(secret));
    EXPECT_TRUE(stored(secret)->isPrivate);
    const QDir folder(store->directory());
    EXPECT_TRUE(!folder.exists() || folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// MARK: When the frontmost window's tab is captured

TEST_F(RecorderTest, TheFrontmostWindowsNewlyActiveTabIsCapturedAfterItsWaitAndStored)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    EXPECT_EQ(activeWindowQuestions, (QList<QSet<quint32>>{{frontWindow, backWindow}}));
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    EXPECT_FALSE(recorder->hasCaptureTask(weather));
    advance(0.299);
    EXPECT_TRUE(captured.isEmpty());
    advance(0.001);
    EXPECT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});
    EXPECT_EQ(chromeActiveAsked, QStringList{QStringLiteral("12")});
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    ASSERT_TRUE(stored(docs));
    EXPECT_EQ(QColor(stored(docs)->image.pixel(2, 2)), pictureColour);
    const BrowserTabPreviewCache::Stats stats = store->stats();
    EXPECT_TRUE(logLines.contains(QStringLiteral("Captured active browser tab preview in 300.0 ms; cache hits 0, misses 0, "
                                                 "cache %1 entries / %2 bytes")
                                      .arg(stats.count)
                                      .arg(stats.cost)));
    EXPECT_EQ(stats.count, 1);
}

TEST_F(RecorderTest, AnUnchangedActiveTabIsNotCapturedAgainButATabSwitchIs)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(0.3);
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(20);
    EXPECT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});

    recorder->ingest(snapshotOf({docsInactive, issuesActive}, Completeness::complete));
    advance(0.3);
    EXPECT_EQ(capturedTabs(), (QStringList{QStringLiteral("12"), QStringLiteral("11")}));

    // A switch in a window that is not the front one captures nothing.
    const BrowserTabPreviewTarget otherTab = chromeTab(backWindow, QStringLiteral("22"), QStringLiteral("https://video.example.com/"));
    recorder->ingest(snapshotOf({weather}));
    recorder->ingest(snapshotOf({chromeTab(backWindow, QStringLiteral("21"), QStringLiteral("https://weather.example.com/"), false),
                                 otherTab}));
    advance(1);
    EXPECT_EQ(captured.size(), 2);
}

TEST_F(RecorderTest, ARetitledTabIsCapturedAtMostOncePer15Seconds)
{
    const auto titled = [](const QString& title) {
        return chromeTab(frontWindow, QStringLiteral("12"), QStringLiteral("https://doc.qt.io/qwidget"), true, false, title);
    };
    recorder->start();
    recorder->ingest(snapshotOf({titled(QStringLiteral("A"))}));
    advance(1);
    recorder->ingest(snapshotOf({titled(QStringLiteral("B"))}));
    advance(1);
    EXPECT_EQ(captured.size(), 2);
    // The second change within 15 s of the first title capture is left alone.
    advance(12.699);
    recorder->ingest(snapshotOf({titled(QStringLiteral("C"))}));
    advance(1);
    EXPECT_EQ(captured.size(), 2);
    advance(0.301); // 15 s after the first title capture
    recorder->ingest(snapshotOf({titled(QStringLiteral("D"))}));
    advance(1);
    EXPECT_EQ(captured.size(), 3);
}

// A capture at 0 s, then scrolling; a snapshot after the given time decides.
struct ScrollCase {
    const char* name;
    double scrollAt;   // seconds after the capture request
    double snapshotAt; // seconds after the capture request
    bool captures;
};

class ScrollRule : public RecorderTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollRule, AScrolledPageIsCapturedOnceScrollingSettledAndTheLastRequestIsOldEnough)
{
    const ScrollCase& c = GetParam();
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    if (c.scrollAt >= 0) {
        advance(c.scrollAt);
        scroll();
        advance(c.snapshotAt - c.scrollAt);
    } else {
        advance(c.snapshotAt);
    }
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(captured.size(), c.captures ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollRule,
                         ::testing::Values(ScrollCase{"SettledAndOld", 10, 15, true},
                                           ScrollCase{"ExactlyTwoSecondsAfterScrolling", 13, 15, true},
                                           ScrollCase{"StillScrolling", 14, 15.999, false},
                                           ScrollCase{"RequestTooRecent", 5, 14.999, false},
                                           ScrollCase{"ScrolledDuringTheFirstWait", 0.1, 30, true},
                                           ScrollCase{"NeverScrolled", -1, 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, ScrollingMarksEveryActivePageOfTheFrontmostBrowserOnly)
{
    const BrowserTabPreviewTarget elsewhere = chromeTab(3101, QStringLiteral("101"), QStringLiteral("https://calendar.example.com/"),
                                                        true, false, QStringLiteral("Week"), otherPID);
    frontPID = otherPID;
    activeWindow = std::nullopt;
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather, elsewhere}, Completeness::complete));
    frontPID = chromePID;
    advance(1);
    scroll();
    EXPECT_EQ(QSet<QString>(recorder->lastScrollAtByIdentity().keyBegin(), recorder->lastScrollAtByIdentity().keyEnd()),
              (QSet<QString>{identityOf(docs), identityOf(weather)}));
    EXPECT_EQ(recorder->lastScrollAtByIdentity().value(identityOf(docs)), seconds(1));

    // Nothing is marked while waiting for the permission.
    recorder->stop(false);
    makeRecorder(false);
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    scroll();
    EXPECT_TRUE(recorder->lastScrollAtByIdentity().isEmpty());
}

// MARK: Requests that do nothing

struct GuardCase {
    const char* name;
    std::function<void(RecorderTest&, BrowserTabPreviewTarget&)> arrange;
};

class CaptureGuards : public RecorderTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CaptureGuards, ARequestThatFailsAGuardStartsNoCapture)
{
    frontPID = otherPID;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    frontPID = chromePID;
    BrowserTabPreviewTarget target = docs;
    GetParam().arrange(*this, target);
    recorder->captureIfNeeded(target, 0);
    EXPECT_FALSE(recorder->hasCaptureTask(target));
    EXPECT_FALSE(recorder->lastCaptureRequestAtByIdentity().contains(identityOf(target)));
    advance(1);
    EXPECT_TRUE(captured.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureGuards,
    ::testing::Values(GuardCase{"Stopped", [](RecorderTest& t, BrowserTabPreviewTarget&) { t.recorder->stop(false); }},
                      GuardCase{"NoPermission",
                                [](RecorderTest& t, BrowserTabPreviewTarget&) { t.recorder->applyScreenRecordingEffective(false); }},
                      GuardCase{"NoFrontmostApplication", [](RecorderTest& t, BrowserTabPreviewTarget&) { t.frontPID.reset(); }},
                      GuardCase{"AnotherApplicationFrontmost", [](RecorderTest& t, BrowserTabPreviewTarget&) { t.frontPID = otherPID; }},
                      GuardCase{"InactiveTab", [](RecorderTest&, BrowserTabPreviewTarget& target) { target.isActive = false; }},
                      GuardCase{"NotAWebPage",
                                [](RecorderTest&, BrowserTabPreviewTarget& target) {
                                    GenericTabInfo tab;
                                    tab.id = QStringLiteral("512:2101:0:Mail");
                                    tab.ownerPID = chromePID;
                                    tab.windowID = frontWindow;
                                    tab.url = QStringLiteral("mailto:x@example.com");
                                    tab.isSelected = true;
                                    target = BrowserTabPreviewTarget::accessibility(tab);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, ASecondRequestWhileTheFirstRunsIsDroppedAndCallersWaitForTheRunningOne)
{
    recorder->start();
    recorder->captureIfNeeded(docs, 0); // not yet known as the window's active tab
    advance(0.3);
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_EQ(recorder->captureCancellations(), 1);

    holdPictures = true;
    recorder->ingest(snapshotOf({docs}));
    recorder->captureIfNeeded(docs, 0);
    EXPECT_EQ(recorder->captureTaskCount(), 1);
    bool waited = false;
    const auto waitForIt = [](BrowserTabPreviewRecorder& r, BrowserTabPreviewTarget target, bool& flag) -> QCoro::Task<void> {
        QCoro::Task<void> running = r.captureTask(std::move(target));
        co_await running;
        flag = true;
    };
    QCoro::Task<void> waiting = waitForIt(*recorder, docs, waited);
    advance(0.3);
    ASSERT_EQ(captured.size(), 1);
    EXPECT_FALSE(waited);
    heldPictures.back()->resolve(pagePicture(Qt::darkCyan));
    ASSERT_TRUE(waitUntil([&] { return waited; }));
    // The caller resumes once the picture is in the cache.
    EXPECT_TRUE(stored(docs));
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
}

// MARK: Captures that end late

TEST_F(RecorderTest, ATabSwitchedAwayFromDuringTheWaitIsNeverCaptured)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(0.2);
    recorder->ingest(snapshotOf({docsInactive, issuesActive}, Completeness::complete));
    advance(0.1);
    EXPECT_EQ(recorder->captureCancellations(), 1);
    EXPECT_TRUE(capturedTabs().filter(QStringLiteral("12")).isEmpty());
    advance(0.2);
    EXPECT_EQ(capturedTabs(), QStringList{QStringLiteral("11")});
}

// Something that happens while the picture is being taken; the picture that arrives then is dropped.
struct LateCase {
    const char* name;
    std::function<void(RecorderTest&)> meanwhile;
};

class LateCapture : public RecorderTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateCapture, APictureThatArrivesAfterItsCaptureStoppedBeingCurrentIsDropped)
{
    holdPictures = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(heldPictures.size(), 1u);
    GetParam().meanwhile(*this);
    heldPictures.front()->resolve(pagePicture(Qt::darkCyan));
    ASSERT_TRUE(waitUntil([&] { return !logLines.filter(QStringLiteral("capture cancelled after")).isEmpty(); }));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Browser tab preview capture cancelled after 300.0 ms")));
    EXPECT_FALSE(store->latestRecord(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);
    EXPECT_EQ(recorder->captureFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateCapture,
    ::testing::Values(LateCase{"TabSwitched",
                               [](RecorderTest& t) {
                                   t.recorder->ingest(snapshotOf({t.docsInactive, t.issuesActive}, Completeness::complete));
                               }},
                      LateCase{"Stopped", [](RecorderTest& t) { t.recorder->stop(false); }},
                      LateCase{"StoppedAndStartedAgain",
                               [](RecorderTest& t) {
                                   t.recorder->stop(false);
                                   t.recorder->start();
                                   t.frontPID = otherPID;
                                   t.recorder->ingest(snapshotOf({t.docs}, Completeness::complete));
                                   t.frontPID = chromePID;
                               }},
                      LateCase{"PermissionLost", [](RecorderTest& t) { t.recorder->applyScreenRecordingEffective(false); }},
                      LateCase{"BrowserLeftTheFront", [](RecorderTest& t) { t.frontPID = otherPID; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, ANoPictureResultCountsAsAFailureWithoutRetry)
{
    holdPictures = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    heldPictures.front()->resolve(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return recorder->captureFailures() == 1; }));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Browser tab preview capture failed after 300.0 ms")));
    advance(10);
    EXPECT_EQ(captured.size(), 1);
}

TEST_F(RecorderTest, AFrontmostWindowAnswerForAnOlderSnapshotIsDropped)
{
    holdActiveWindow = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    recorder->ingest(snapshotOf({docs, weather}));
    ASSERT_EQ(heldActiveWindows.size(), 2u);
    heldActiveWindows[0]->resolve(frontWindow);
    settleEvents();
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    heldActiveWindows[1]->resolve(frontWindow);
    ASSERT_TRUE(waitUntil([&] { return recorder->hasCaptureTask(docs); }));
}

// MARK: Retries

TEST_F(RecorderTest, APageNotActuallyShownIsRetried180msLaterUpToAttemptFive)
{
    chromeSaysActive = false;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(chromeActiveAsked.size(), 1);
    advance(0.179);
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    advance(0.001);
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    advance(10);
    // The first request and five retries, each cancelled; never a picture.
    EXPECT_EQ(chromeActiveAsked.size(), 6);
    EXPECT_EQ(recorder->captureCancellations(), 6);
    EXPECT_TRUE(captured.isEmpty());
}

TEST_F(RecorderTest, RetriesStopOnceTheWindowIsNoLongerTheFrontOne)
{
    chromeSaysActive = false;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3 + 0.18 + 0.3);
    EXPECT_EQ(chromeActiveAsked.size(), 2);
    activeWindow = backWindow;
    advance(10);
    EXPECT_EQ(chromeActiveAsked.size(), 2);
}

TEST_F(RecorderTest, BlankPicturesAreRetriedTwiceThreeSecondsApartThenTheThirdIsStored)
{
    blankPictures = true;
    pictureColour = Qt::black;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(recorder->blankRetryCountByIdentity().value(identityOf(docs)), 1);
    EXPECT_FALSE(stored(docs));
    advance(20);
    EXPECT_EQ(captureTimes, (QList<Duration>{seconds(0.3), seconds(3.6), seconds(6.9)}));
    EXPECT_TRUE(stored(docs));
    EXPECT_TRUE(recorder->blankRetryCountByIdentity().isEmpty());
}

struct BlankCase {
    const char* name;
    QString url;
    bool isPrivate;
    bool storedAtOnce;
};

class BlankCheck : public RecorderTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankCheck, VideoPagesOutsidePrivateWindowsSkipTheBlankCheck)
{
    const BlankCase& c = GetParam();
    blankPictures = true;
    pictureColour = Qt::black;
    const BrowserTabPreviewTarget page = chromeTab(frontWindow, QStringLiteral("22"), c.url, true, c.isPrivate);
    recorder->start();
    recorder->ingest(snapshotOf({page}));
    advance(0.3);
    EXPECT_EQ(stored(page).has_value(), c.storedAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankCheck,
                         ::testing::Values(BlankCase{"VideoPage", QStringLiteral("https://video.example.com/watch?v=lofi24"), false, true},
                                           BlankCase{"PrivateVideoPage", QStringLiteral("https://video.example.com/watch?v=lofi24"), true, false},
                                           BlankCase{"OrdinaryPage", QStringLiteral("https://doc.qt.io/"), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, BlankCountsGoWithTheirTabsAndABlankRetryAfterCancelledWorkCapturesNothing)
{
    blankPictures = true;
    pictureColour = Qt::black;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    ASSERT_EQ(recorder->blankRetryCountByIdentity().size(), 1);
    recorder->applyScreenRecordingEffective(false);
    recorder->applyScreenRecordingEffective(true);
    advance(5);
    EXPECT_EQ(captured.size(), 1);
    recorder->ingest(snapshotOf({weather}, Completeness::complete));
    EXPECT_TRUE(recorder->blankRetryCountByIdentity().isEmpty());
}

// MARK: Dia

struct DiaCase {
    const char* name;
    bool automation;
    bool focusWorks;
    bool captures;
};

class DiaCapture : public RecorderTest, public ::testing::WithParamInterface<DiaCase> {};

TEST_P(DiaCapture, ADiaTabIsFocusedAndCheckedBeforeItsPictureIsTaken)
{
    const DiaCase& c = GetParam();
    diaAutomation = c.automation;
    diaFocusWorks = c.focusWorks;
    const BrowserTabPreviewTarget tab = diaTab(frontWindow, QStringLiteral("https://docs.example.com/d/design-review"));
    recorder->start();
    recorder->ingest(snapshotOf({tab}));
    advance(0.5); // a refused check is retried only after 0.78 s
    EXPECT_EQ(automationAsked, QStringList{BrowserTabPreviewRecorder::diaBundleIdentifier});
    EXPECT_EQ(diaFocused.size(), c.automation ? 1 : 0);
    EXPECT_EQ(captured.size(), c.captures ? 1 : 0);
    if (c.captures) {
        EXPECT_EQ(diaFocused.front().id, QStringLiteral("dia:4F2A:12"));
        EXPECT_TRUE(diaFocused.front().isSelected);
        EXPECT_EQ(diaActiveTimes, QList<Duration>{diaFocusTimes.front() + BrowserTabPreviewRecorder::diaFocusSettleDelay});
        EXPECT_TRUE(chromeActiveAsked.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiaCapture,
                         ::testing::Values(DiaCase{"Allowed", true, true, true}, DiaCase{"NoAutomation", false, true, false},
                                           DiaCase{"FocusFailed", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: One-off captures of the cards

TEST_F(RecorderTest, AVisibleTabWithoutPictureIsCapturedOnceAndStoredByTheService)
{
    frontPID = otherPID; // the card captures in the background too
    std::optional<QImage> picture;
    const auto ask = [](BrowserTabPreviewRecorder& r, BrowserTabPreviewTarget target,
                        std::optional<QImage>& out) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QImage>> asking = r.captureVisibleTabIfMissing(std::move(target));
        out = co_await asking;
    };
    QCoro::Task<void> first = ask(*recorder, docs, picture);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(stored(docs));

    // None while a capture of the key runs, for an inactive tab, or without the permission.
    frontPID = chromePID;
    recorder->start();
    recorder->ingest(snapshotOf({weather}));
    recorder->captureIfNeeded(chromeTab(frontWindow, QStringLiteral("12"), QStringLiteral("https://doc.qt.io/qwidget")), 0);
    const int before = captured.size();
    ASSERT_TRUE(recorder->hasCaptureTask(docs));
    QCoro::Task<void> busy = ask(*recorder, docs, picture);
    EXPECT_FALSE(picture);
    QCoro::Task<void> inactive = ask(*recorder, docsInactive, picture);
    EXPECT_FALSE(picture);
    recorder->applyScreenRecordingEffective(false);
    QCoro::Task<void> denied = ask(*recorder, weather, picture);
    EXPECT_FALSE(picture);
    EXPECT_EQ(captured.size(), before);
}

// MARK: Going away

TEST_F(RecorderTest, ARecorderDestroyedWithWorkPendingLeavesItWithoutEffect)
{
    holdPictures = true;
    chromeSaysActive = false;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    recorder->ingest(snapshotOf({weather}));
    advance(0.3);
    recorder.reset();
    EXPECT_EQ(monitor->monitorCount(), 0);
    advance(10);
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace tab_preview_recorder_tests
} // namespace quaymark
