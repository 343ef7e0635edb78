#pragma once

// The tab-preview recorder over a manual clock, a real cache in a test folder and fakes of the
// window server, the browsers and the picture taking.

#include "Services/TabPreviews/BrowserTabPreviewCaptureLimiter.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureService.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"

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
inline BrowserTabPreviewTarget chromeTab(quint32 window, const QString& tabID, const QString& url, bool active = true,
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

inline BrowserTabPreviewTarget diaTab(quint32 window, const QString& url)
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

inline BrowserTabPreviewSnapshot snapshotOf(QList<BrowserTabPreviewTarget> targets,
                                            Completeness completeness = Completeness::partial)
{
    BrowserTabPreviewSnapshot snapshot;
    snapshot.targets = std::move(targets);
    snapshot.completeness = completeness;
    snapshot.source = BrowserTabPreviewSnapshotSource::panel;
    return snapshot;
}

inline QString identityOf(const BrowserTabPreviewTarget& target)
{
    return BrowserTabPreviewCache::logicalIdentity(target.key);
}

inline QImage pagePicture(const QColor& colour)
{
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline QCoro::Task<void> storeNow(BrowserTabPreviewCache* cache, QImage image, BrowserTabPreviewTarget target)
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
    bool isReconciled(const QList<BrowserTabPreviewTarget>& targets) const override
    {
        return tellsReconciled && m_cache.reconcileIsRedundant(targets);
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

    // Off: the recorder is told no reconcile is redundant, as by a cache that cannot tell.
    bool tellsReconciled = false;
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
        deps.pageIsLoading = [this](BrowserTabPreviewTarget) {
            const bool loading = loadingLooks > 0;
            loadingLooks -= loading ? 1 : 0;
            return QtFuture::makeReadyFuture(loading);
        };
        deps.log = [this](const QString& line) { logLines.append(line); };
        deps.capturesWindowsBehind = capturesWindowsBehind;
        if (countsWindowListChanges)
            deps.windowListChanges = [this] { return windowListChanges; };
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
        ASSERT_TRUE(::waitUntil([this] { return !recorder->isRefreshingPermission(); }));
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
    bool capturesWindowsBehind = false; // the window server pictures windows behind others
    bool countsWindowListChanges = false; // the window server's list changes are counted
    quint64 windowListChanges = 0;
    bool blankPictures = false;
    int loadingLooks = 0; // how many more looks find the page still loading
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

} // namespace tab_preview_recorder_tests
} // namespace quaymark
