#include "App/TabPreviews/BrowserTabPreviewRecorderWiring.hpp"

#include "App/DesktopIdentity.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/ActiveWindowService.hpp"
#include "Services/TabPreviews/BrowserTabPreviewBlankDetector.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureService.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/TabPreviews/BrowserTabVideoCover.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Permissions/ScreenRecordingStatusCache.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QGuiApplication>
#include <QPromise>

#include <algorithm>

namespace quaymark::BrowserTabPreviewRecorderWiring {

namespace {

// The work's answer on a pool thread; the future resolves on the caller's thread.
template <typename Result, typename Work>
QFuture<Result> offMainThread(Work work)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    SerialQueue::runConcurrently([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

bool isAllowed(const std::shared_ptr<platform::Permissions>& permissions, const QString& bundleIdentifier)
{
    return permissions && permissions->automationStatus(bundleIdentifier) == platform::PermissionStatus::Allowed;
}

} // namespace

std::shared_ptr<BrowserTabPreviewRecorder> make(Sources sources)
{
    const platform::Platform& platform = sources.platform;
    const std::shared_ptr<platform::Workspace> workspace = platform.workspace;
    const std::shared_ptr<platform::Permissions> permissions = platform.permissions;
    const std::shared_ptr<platform::SystemLog> systemLog = platform.systemLog;
    auto windows = std::make_shared<ActiveWindowService>(platform.windowServer);

    BrowserTabPreviewRecorder::Dependencies deps;
    deps.scheduler = sources.scheduler;
    deps.cache = std::move(sources.cache);
    deps.captureService = std::move(sources.captureService);
    deps.frontmostProcess = [workspace]() -> std::optional<qint32> {
        const auto app = workspace ? workspace->frontmostApplication() : std::nullopt;
        return app ? std::optional(app->pid) : std::nullopt;
    };
    deps.screenRecordingEffective =
        ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed;
    deps.readScreenRecordingEffective = [permissions] {
        return offMainThread<bool>([permissions] {
            return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed;
        });
    };
    // A fixed answer (X11) or the simulated desktop's memory: read where asked, not on the pool.
    deps.readScreenRecordingInPlace = [permissions]() -> std::optional<bool> {
        if (!permissions || !permissions->answersInPlace(platform::PrivacyPermission::ScreenRecording))
            return std::nullopt;
        return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed;
    };
    deps.activeWindowID = [windows](QSet<quint32> ids) {
        return offMainThread<std::optional<quint32>>([windows, ids] { return windows->activeWindowID(ids); });
    };
    deps.automationAllowed = [permissions](QString bundleIdentifier) { return isAllowed(permissions, bundleIdentifier); };
    if (const std::shared_ptr<ChromeTabsService> chrome = sources.chromeTabs) {
        deps.isChromeTabActive = [permissions, chrome](QString tabID) {
            return offMainThread<bool>([permissions, chrome, tabID] {
                // Without Automation the inventory's own report stands.
                if (!isAllowed(permissions, BrowserTabPreviewRecorder::chromeBundleIdentifier))
                    return true;
                const QList<ChromeTabInfo> tabs = chrome->allTabsSnapshot();
                return std::any_of(tabs.cbegin(), tabs.cend(),
                                   [&](const ChromeTabInfo& tab) { return tab.chromeTabID == tabID && tab.isActive; });
            });
        };
    }
    if (const std::shared_ptr<DiaTabsService> dia = sources.diaTabs) {
        // Both run under Dia's per-process script lock, each script with its time-out.
        deps.focusDiaTab = [dia](GenericTabInfo tab) { return offMainThread<bool>([dia, tab] { return dia->focus(tab); }); };
        deps.isDiaTabActive = [dia](GenericTabInfo tab) {
            return offMainThread<bool>([dia, tab] { return dia->isActive(tab); });
        };
    }
    // The X server pictures a window wherever it stands; the demo desktop's windows are pictured
    // only in front, as there.
    deps.capturesWindowsBehind = !DesktopIdentity::isDemoDesktop(platform);
    deps.eventMonitor = platform.eventMonitor;
    deps.looksUnready = [](const QImage& image) { return BrowserTabPreviewBlankDetector::looksUnready(image); };
    if (const std::shared_ptr<platform::Accessibility> accessibility = platform.accessibility) {
        deps.pageIsLoading = [accessibility](BrowserTabPreviewTarget target) {
            return offMainThread<bool>(
                [accessibility, target] { return BrowserTabPreviewCaptureService::pageIsLoading(*accessibility, target); });
        };
    }
    deps.hasVideoID = [](const std::optional<QString>& url) { return BrowserTabVideoCover::youTubeVideoID(url).has_value(); };
    deps.log = [systemLog](const QString& line) {
        if (systemLog && systemLog->isEnabled(platform::SystemLogType::Debug))
            systemLog->write(platform::SystemLogType::Debug, QLatin1String(BrowserTabPreviewRecorder::logCategory), line);
    };

    // Counted on the main thread, where the recorder reads it.
    auto windowListChanges = std::make_shared<quint64>(0);
    if (platform.windowServer)
        deps.windowListChanges = [windowListChanges] { return *windowListChanges; };

    auto recorder = std::make_shared<BrowserTabPreviewRecorder>(std::move(deps));
    BrowserTabPreviewRecorder* target = recorder.get();
    if (platform.windowServer)
        QObject::connect(platform.windowServer.get(), &platform::WindowServer::windowListChanged, target,
                         [windowListChanges, target] {
                             ++*windowListChanges;
                             target->windowListChanged();
                         });
    // The permission is read again when the program becomes active and when the stored
    // permissions change (only while recording).
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::applicationStateChanged, target, [target](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                target->refreshPermission();
        });
    }
    if (permissions)
        QObject::connect(permissions.get(), &platform::Permissions::permissionsChanged, target,
                         [target] {
                             ScreenRecordingSystemReader::statusCache().invalidate();
                             target->refreshPermission();
                         });
    return recorder;
}

void installPanelHooks(PanelPreviewRuntimeDrivers::Hooks& hooks, QPointer<BrowserTabPreviewRecorder> recorder,
                       QPointer<AppState> state, const Clock* clock)
{
    hooks.startTabPreviewRecorder = [before = hooks.startTabPreviewRecorder, recorder] {
        if (before)
            before();
        if (recorder)
            recorder->start();
    };
    hooks.stopTabPreviewRecorder = [before = hooks.stopTabPreviewRecorder, recorder](bool clearCache) {
        if (before)
            before(clearCache);
        if (recorder)
            recorder->stop(clearCache);
    };
    hooks.parkTabPreviewRecorder = [before = hooks.parkTabPreviewRecorder, recorder] {
        if (before)
            before();
        if (recorder && recorder->isRunning())
            recorder->transition(BrowserTabPreviewRuntimeState::panelHidden, QStringLiteral("panel-hidden"));
    };
    hooks.feedTabPreviewTargets = [before = hooks.feedTabPreviewTargets, recorder, state, clock] {
        if (before)
            before();
        if (!recorder || !state)
            return;
        BrowserTabPreviewSnapshot snapshot;
        snapshot.targets = state->browserTabPreviewTargets();
        snapshot.completeness = BrowserTabPreviewSnapshotCompleteness::complete;
        snapshot.observedAt = clock ? clock->now() : QDateTime::currentDateTimeUtc();
        snapshot.source = BrowserTabPreviewSnapshotSource::panel;
        recorder->ingest(snapshot);
    };
}

} // namespace quaymark::BrowserTabPreviewRecorderWiring
