#include "Services/WindowPreviews/WindowCaptureProvider.hpp"

#include "Platform/System/Permissions.hpp"
#include "Platform/Platform.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/WindowPreviews/WindowPreviewBackground.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quaymark {

bool WindowPreviewCaptureQualityPolicy::shouldUseScreenCaptureKit(QSizeF imageSize, const std::optional<QRectF>& expectedFrame)
{
    if (!expectedFrame)
        return false;
    if (!(expectedFrame->width() > 1 && expectedFrame->height() > 1 && imageSize.width() > 1 && imageSize.height() > 1))
        return false;
    const double frameAspect = expectedFrame->width() / expectedFrame->height();
    const double imageAspect = imageSize.width() / imageSize.height();
    return std::abs(imageAspect - frameAspect) / frameAspect > maximumAspectDifference;
}

std::optional<QList<platform::WindowServerShareableWindow>> WindowPreviewShareableContentStore::content(Duration now)
{
    // Callers arriving during a fetch wait for it and then find the fresh list.
    const QMutexLocker locker(&m_mutex);
    if (m_cached && m_sampledAt && now - *m_sampledAt < seconds(1.0))
        return m_cached;
    auto fetched = m_fetch ? m_fetch() : std::nullopt;
    if (!fetched)
        return std::nullopt;
    m_cached = std::move(fetched);
    m_sampledAt = now;
    return m_cached;
}

WindowCaptureProvider::WindowCaptureProvider(WindowCaptureRoutes routes, const Clock& clock, Executor executor)
    : m_routes(std::move(routes))
    , m_clock(&clock)
    , m_executor(std::move(executor))
    , m_content(std::make_shared<WindowPreviewShareableContentStore>(m_routes.shareableWindows))
{
}

WindowCaptureRoutes WindowCaptureProvider::platformRoutes(const platform::Platform& platform)
{
    WindowCaptureRoutes routes;
    const std::shared_ptr<platform::Permissions> permissions = platform.permissions;
    routes.isScreenRecordingAllowed = [permissions] {
        return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed;
    };
    const std::shared_ptr<const platform::WindowServer> server = platform.windowServer;
    if (!server)
        return routes;
    routes.privateCapture = [server](quint32 number) { return server->hardwareCaptureWindow(number); };
    routes.capturesOwnPixels = [server](quint32 number) { return server->capturesOwnPixels(number); };
    routes.windowListImage = [server](quint32 number, platform::WindowImageOptions options) {
        return server->windowImage(number, options);
    };
    routes.shareableWindows = [server] { return server->shareableWindows(); };
    routes.screenshot = [server](quint32 number, QSize size) { return server->screenshotWindow(number, size); };
    return routes;
}

WindowCaptureProvider::Executor WindowCaptureProvider::threadPoolExecutor()
{
    return [](std::function<void()> work, std::function<void()> resume) {
        windowPreviewThreadPool()([work = std::move(work), resume = std::move(resume)] {
            work();
            postToMainThread(resume);
        });
    };
}

namespace {

// Awaits one blocking capture run through the executor.
class WindowCaptureOffMain {
public:
    WindowCaptureOffMain(WindowCaptureProvider::Executor executor, std::function<std::optional<QImage>()> work)
        : m_executor(std::move(executor)), m_work(std::move(work))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto result = m_result;
        auto work = std::move(m_work);
        m_executor([result, work] { *result = work(); }, [handle] { handle.resume(); });
    }
    std::optional<QImage> await_resume() { return std::move(*m_result); }

private:
    WindowCaptureProvider::Executor m_executor;
    std::function<std::optional<QImage>()> m_work;
    std::shared_ptr<std::optional<QImage>> m_result = std::make_shared<std::optional<QImage>>();
};

} // namespace

QCoro::Task<std::optional<QImage>> WindowCaptureProvider::capture(quint32 windowID, std::optional<QRectF> expectedFrame) const
{
    if (!m_routes.isScreenRecordingAllowed || !m_routes.isScreenRecordingAllowed())
        co_return std::nullopt;
    // The routes and the shareable-content store are shared with the worker, not the provider.
    WindowCaptureProvider copy = *this;
    const Duration now = m_clock->monotonic();
    WindowCaptureOffMain awaiter(m_executor,
                                 [copy, windowID, expectedFrame, now] { return copy.captureNow(windowID, expectedFrame, now); });
    co_return co_await awaiter;
}

std::optional<QImage> WindowCaptureProvider::captureNow(quint32 windowID, const std::optional<QRectF>& expectedFrame, Duration now) const
{
    if (!m_routes.isScreenRecordingAllowed || !m_routes.isScreenRecordingAllowed())
        return std::nullopt;
    std::optional<QImage> privateImage;
    if (m_routes.privateCapture)
        if (const auto raw = m_routes.privateCapture(windowID))
            privateImage = makeImage(*raw, m_routes.capturesOwnPixels && m_routes.capturesOwnPixels(windowID));
    if (privateImage) {
        if (!WindowPreviewCaptureQualityPolicy::shouldUseScreenCaptureKit(QSizeF(privateImage->size()), expectedFrame))
            return privateImage;
        if (auto replaced = captureWithScreenCaptureKit(windowID, now))
            return replaced;
        return privateImage;
    }
    if (m_routes.windowListImage)
        if (const auto raw = m_routes.windowListImage(windowID, windowListImageOptions))
            if (auto made = makeImage(*raw))
                return made;
    return captureWithScreenCaptureKit(windowID, now);
}

std::optional<QImage> WindowCaptureProvider::captureWithScreenCaptureKit(quint32 windowID, Duration now) const
{
    if (!m_routes.screenshot)
        return std::nullopt;
    const auto content = m_content->content(now);
    if (!content)
        return std::nullopt;
    const auto found = std::find_if(content->cbegin(), content->cend(),
                                    [windowID](const platform::WindowServerShareableWindow& window) { return window.number == windowID; });
    if (found == content->cend())
        return std::nullopt;
    const auto shot = m_routes.screenshot(windowID, screenCaptureSize(found->frame.size()));
    return shot ? makeImage(*shot) : std::nullopt;
}

QSize WindowCaptureProvider::screenCaptureSize(QSizeF frame)
{
    const double longer = std::max(frame.width(), frame.height());
    const double scale = longer <= 1 ? 1.0 : std::min(maximumPixelSide / longer, 1.0);
    const auto side = [scale](double points) { return std::max(1, static_cast<int>(points * scale)); };
    return {side(frame.width()), side(frame.height())};
}

bool WindowCaptureProvider::isBlankPreviewImage(const QImage& image)
{
    const qsizetype length = image.sizeInBytes();
    const uchar* bytes = image.constBits();
    if (image.isNull() || !bytes || length <= 0)
        return true;
    const qsizetype step = std::max<qsizetype>(1, length / 4000);
    const uchar first = bytes[0];
    for (qsizetype offset = step; offset < length; offset += step)
        if (bytes[offset] != first)
            return false;
    return true;
}

std::optional<QImage> WindowCaptureProvider::makeImage(const QImage& image, bool ownPixels)
{
    if (image.width() < 2 || image.height() < 2 || (!ownPixels && isBlankPreviewImage(image)))
        return std::nullopt;
    const int longer = std::max(image.width(), image.height());
    if (longer <= maximumPixelSide) {
        QImage same = image;
        same.setDevicePixelRatio(1.0);
        return same;
    }
    const double scale = static_cast<double>(maximumPixelSide) / longer;
    const int width = std::max(1, static_cast<int>(image.width() * scale));
    const int height = std::max(1, static_cast<int>(image.height() * scale));
    QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    scaled.setDevicePixelRatio(1.0);
    return scaled;
}

} // namespace quaymark
