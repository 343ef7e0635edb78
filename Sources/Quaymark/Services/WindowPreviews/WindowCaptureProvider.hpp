#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Workspace/WindowServer.hpp"

#include <QCoroTask>
#include <QImage>
#include <QMutex>
#include <QRectF>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
struct Platform;
}

// Whether a compositor capture whose shape differs from the window's expected frame is taken again
// through the screen-capture service.
class WindowPreviewCaptureQualityPolicy {
public:
    static constexpr double maximumAspectDifference = 0.08;
    static bool shouldUseScreenCaptureKit(QSizeF imageSize, const std::optional<QRectF>& expectedFrame);
};

// The screen-capture service's window list, reused for a second and fetched by one caller at a time.
// Safe from any thread.
class WindowPreviewShareableContentStore {
public:
    using Fetch = std::function<std::optional<QList<platform::WindowServerShareableWindow>>()>;
    explicit WindowPreviewShareableContentStore(Fetch fetch) : m_fetch(std::move(fetch)) {}

    // The list at this moment (the caller's monotonic time); nullopt when the fetch fails, and the
    // previous list and its sample time stay.
    std::optional<QList<platform::WindowServerShareableWindow>> content(Duration now);

private:
    Fetch m_fetch;
    QMutex m_mutex;
    std::optional<QList<platform::WindowServerShareableWindow>> m_cached;
    std::optional<Duration> m_sampledAt;
};

// The ways a window picture can be taken. Each is blocking; a missing one answers nothing.
struct WindowCaptureRoutes {
    std::function<bool()> isScreenRecordingAllowed;
    std::function<std::optional<QImage>(quint32)> privateCapture;
    // Whether the compositor capture of a window is its own pixels, kept even in one colour.
    std::function<bool(quint32)> capturesOwnPixels;
    std::function<std::optional<QImage>(quint32, platform::WindowImageOptions)> windowListImage;
    std::function<std::optional<QList<platform::WindowServerShareableWindow>>()> shareableWindows;
    std::function<std::optional<QImage>(quint32, QSize)> screenshot;
};

// Turns a window number into a small picture of that window: the compositor capture first, then
// the window-list picture, then the screen-capture service (which also replaces a compositor
// capture of the wrong shape). Pictures too small or blank are rejected; large ones are scaled to
// at most 640 pixels on the longer side.
class WindowCaptureProvider {
public:
    static constexpr int maximumPixelSide = 640;
    static constexpr platform::WindowImageOptions windowListImageOptions =
        platform::WindowImageOptions(platform::WindowImageOption::BoundsIgnoreFraming) | platform::WindowImageOption::BestResolution;
    // Runs work off the main thread, then resume back on it.
    using Executor = std::function<void(std::function<void()> work, std::function<void()> resume)>;

    WindowCaptureProvider(WindowCaptureRoutes routes, const Clock& clock, Executor executor = threadPoolExecutor());

    // The routes of the platform's window server, gated by its Screen Recording permission.
    static WindowCaptureRoutes platformRoutes(const platform::Platform& platform);
    static Executor threadPoolExecutor();

    const Clock& clock() const { return *m_clock; }

    // Resumes on the main thread; the routes run off it.
    QCoro::Task<std::optional<QImage>> capture(quint32 windowID, std::optional<QRectF> expectedFrame) const;
    // The same, blocking the calling thread; now is the clock's monotonic time, read by the caller
    // (the clock belongs to the main thread).
    std::optional<QImage> captureNow(quint32 windowID, const std::optional<QRectF>& expectedFrame, Duration now) const;

    // Rejects pictures under 2 pixels a side or blank (`ownPixels`: the window's own pixels, kept
    // even in one colour); scales larger ones down to the cap.
    static std::optional<QImage> makeImage(const QImage& image, bool ownPixels = false);
    // Every sampled byte (about 4000 samples) equals the first, or there are none.
    static bool isBlankPreviewImage(const QImage& image);
    // The screenshot size of a window frame: its points scaled to fit the cap, at least 1 a side.
    static QSize screenCaptureSize(QSizeF frame);

private:
    std::optional<QImage> captureWithScreenCaptureKit(quint32 windowID, Duration now) const;

    WindowCaptureRoutes m_routes;
    const Clock* m_clock;
    Executor m_executor;
    std::shared_ptr<WindowPreviewShareableContentStore> m_content;
};

} // namespace quaymark
