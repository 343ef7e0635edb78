#pragma once

#include "Foundation/Scheduler.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionModel.hpp"

#include <QHash>
#include <QImage>
#include <QList>

#include <memory>
#include <optional>

namespace quaymark::testing {

// Records what the session asks of the event monitor and lets a test send events.
class FakeWindowEventSource final : public WindowPreviewEventSource {
public:
    void observe(const QSet<qint32>& processIDs, Handler onEvent) override
    {
        observedProcessIDs = processIDs;
        handler = std::move(onEvent);
    }
    void updateWindowIDs(const QSet<quint32>& windowIDs) override { watchedWindowIDs = windowIDs; }
    void stop() override { ++stopCount; }

    void send(const WindowPreviewLifecycleEvent& event)
    {
        if (handler)
            handler(event);
    }

    QSet<qint32> observedProcessIDs;
    QSet<quint32> watchedWindowIDs;
    Handler handler;
    int stopCount = 0;
};

// Captures take `captureTime` on the scheduler and answer the image set for the window.
class FakeThumbnails final : public WindowThumbnailProvider {
public:
    explicit FakeThumbnails(Scheduler& scheduler) : m_scheduler(scheduler) {}

    QCoro::Task<std::optional<QImage>> capture(quint32 windowID) override
    {
        ++captureCount;
        ++running;
        captured.append(windowID);
        if (captureTime > Duration(0))
            co_await m_scheduler.delay(captureTime);
        --running;
        co_return images.contains(windowID) ? std::optional<QImage>(images.value(windowID)) : std::nullopt;
    }
    std::optional<WindowThumbnailCachedImage> cachedImage(quint32 windowID) const override
    {
        if (!cache.contains(windowID))
            return std::nullopt;
        return cache.value(windowID);
    }
    void dropImage(quint32 windowID) override
    {
        dropped.append(windowID);
        cache.remove(windowID);
    }
    void dropAllImages() override
    {
        ++dropAllCount;
        cache.clear();
    }

    Duration captureTime{0};
    QHash<quint32, QImage> images;
    QHash<quint32, WindowThumbnailCachedImage> cache;
    QList<quint32> captured;
    QList<quint32> dropped;
    int captureCount = 0;
    int running = 0;
    int dropAllCount = 0;

private:
    Scheduler& m_scheduler;
};

inline QImage filledImage(const QColor& color, QSize size = {32, 20})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline WindowPreviewSnapshot windowSnapshot(quint32 id, QString title = {}, bool current = false, qint32 pid = 100)
{
    WindowPreviewSnapshot snapshot;
    snapshot.id = id;
    snapshot.ownerPID = pid;
    snapshot.ownerName = QStringLiteral("Editor");
    snapshot.title = title.isEmpty() ? QStringLiteral("Window %1").arg(id) : title;
    snapshot.frame = QRectF(0, 0, 800, 500);
    snapshot.isCurrentWindow = current;
    snapshot.isOnScreen = true;
    return snapshot;
}

inline RunningAppInfo runningApp(const QString& bundle, qint32 pid, bool active = false, bool running = true)
{
    RunningAppInfo app;
    app.id = QStringLiteral("bundle:") + bundle;
    app.pid = pid;
    app.name = bundle.section(QLatin1Char('.'), -1);
    app.bundleIdentifier = bundle;
    app.isActive = active;
    app.isRunning = running;
    return app;
}

// A session over fakes: scans answer the list set per application id, every read completes
// `readLatency` after it starts, on the manual scheduler.
struct SessionHarness {
    ManualScheduler scheduler;
    FakeWindowEventSource events;
    std::shared_ptr<FakeThumbnails> thumbnails = std::make_shared<FakeThumbnails>(scheduler);
    QHash<QString, WindowPreviewInventoryScan> scans;
    QHash<quint32, Duration> readableAfter; // window reads find the window from this time on
    QHash<quint32, WindowPreviewSnapshot> readableWindows;
    QHash<quint32, QList<WindowPreviewWindowLiveness>> livenessAnswers; // answered in order; then unknown
    QList<platform::RunningApplication> running;
    std::optional<platform::RunningApplication> frontmost;
    Duration readLatency{0};
    int scanCount = 0;
    QList<Duration> scanTimes;
    QList<Duration> windowReadTimes;
    QList<Duration> probeTimes;
    bool trusted = true;
    QList<PermissionActionRequest> permissionRequests;
    int beeps = 0;
    QHash<quint32, QString> pictureNotes; // what the desktop says of a window without a picture
    bool actionAnswer = true;
    QList<WindowPreviewAction> actions;
    std::optional<WindowPreviewActivationOutcome> activationAnswer = WindowPreviewActivationOutcome::verified;
    QList<quint32> activated;
    QList<std::pair<QString, std::optional<int>>> counts;
    std::unique_ptr<WindowPreviewSessionModel> session;

    SessionHarness()
    {
        running = {process(100, QStringLiteral("com.example.Editor")), process(200, QStringLiteral("com.example.Viewer"))};
        WindowPreviewSessionModel::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.executor = [this](std::function<void()> read, std::function<void()> resume) {
            scheduler.after(readLatency, nullptr, [read, resume] {
                read();
                resume();
            });
        };
        deps.inventoryReader = [this](const WindowPreviewTarget& target) {
            ++scanCount;
            scanTimes.append(scheduler.clock().monotonic());
            return scans.value(target.appID);
        };
        deps.windowReader = [this](const WindowPreviewTarget&, quint32 id) -> std::optional<WindowPreviewSnapshot> {
            windowReadTimes.append(scheduler.clock().monotonic());
            if (readableAfter.contains(id) && scheduler.clock().monotonic() >= readableAfter.value(id))
                return readableWindows.value(id);
            return std::nullopt;
        };
        deps.livenessReader = [this](const WindowPreviewTarget&, quint32 id) {
            probeTimes.append(scheduler.clock().monotonic());
            QList<WindowPreviewWindowLiveness>& answers = livenessAnswers[id];
            return answers.isEmpty() ? WindowPreviewWindowLiveness::unknown : answers.takeFirst();
        };
        deps.eventSource = &events;
        deps.thumbnails = thumbnails;
        deps.activator = [this](WindowPreviewSnapshot snapshot, QSet<quint32>) -> QCoro::Task<WindowPreviewActivationOutcome> {
            return answerActivation(snapshot);
        };
        deps.actionPerformer = [this](WindowPreviewAction action, WindowPreviewSnapshot) -> QCoro::Task<bool> {
            return answerAction(action);
        };
        deps.frontmostApplication = [this] { return frontmost; };
        deps.runningApplications = [this] { return running; };
        deps.isAccessibilityTrusted = [this] { return trusted; };
        deps.submitPermissionRequest = [this](PermissionActionRequest request) { permissionRequests.append(std::move(request)); };
        deps.beep = [this] { ++beeps; };
        deps.pictureNote = [this](quint32 id) { return pictureNotes.value(id); };
        session = std::make_unique<WindowPreviewSessionModel>(std::move(deps));
        session->windowCountDidChange = [this](const QString& appID, std::optional<int> count) {
            counts.append({appID, count});
        };
    }

    QCoro::Task<WindowPreviewActivationOutcome> answerActivation(WindowPreviewSnapshot snapshot)
    {
        activated.append(snapshot.id);
        co_await scheduler.delay(Duration(10));
        co_return activationAnswer.value_or(WindowPreviewActivationOutcome::cancelled);
    }
    QCoro::Task<bool> answerAction(WindowPreviewAction action)
    {
        actions.append(action);
        co_await scheduler.delay(Duration(10));
        co_return actionAnswer;
    }

    static platform::RunningApplication process(qint32 pid, const QString& bundle)
    {
        platform::RunningApplication app;
        app.pid = pid;
        app.bundleIdentifier = bundle;
        app.name = bundle.section(QLatin1Char('.'), -1);
        return app;
    }

    RunningAppInfo editor() const { return runningApp(QStringLiteral("com.example.Editor"), 100); }
    RunningAppInfo viewer() const { return runningApp(QStringLiteral("com.example.Viewer"), 200); }

    void setScan(const RunningAppInfo& app, QList<WindowPreviewSnapshot> list, bool authoritative = true)
    {
        scans[app.id] = WindowPreviewInventoryScan{std::move(list), authoritative, {}};
    }
    QList<quint32> shownIDs() const
    {
        QList<quint32> ids;
        for (const WindowPreviewSnapshot& snapshot : session->snapshots())
            ids.append(snapshot.id);
        return ids;
    }
    // Opens the panel on the editor and lets its first read and settle pass finish.
    void openSettled(const RunningAppInfo& app)
    {
        session->setPanelOpen(true);
        session->select(app, true);
        advance(Duration(200));
    }
    void advance(Duration by) { scheduler.advance(by); }
    Duration now() const { return scheduler.clock().monotonic(); }
};

} // namespace quaymark::testing
