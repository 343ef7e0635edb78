#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureGeometry.hpp"

#include <QCoroTask>
#include <QFuture>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quaymark {

namespace platform {
class Accessibility;
}

class BrowserTabPreviewCaptureLimiter;
class WindowCaptureProvider;

// Takes the picture of a browser tab's page: the window holding the tab is captured, the page's
// web area found through accessibility, the picture cropped to it and shrunk to at most 480
// pixels on its longer side. A window without a usable web area gives no picture (the whole
// window is never a tab preview). One capture runs at a time, through the limiter. Main thread;
// the capture and the accessibility reads run off it.
class BrowserTabPreviewCaptureService {
public:
    // The picture of a target's page, taken off the calling thread; the future resolves on it.
    using ImageCapture = std::function<QFuture<std::optional<QImage>>(BrowserTabPreviewTarget)>;
    // Stores a picture for a tab (the cache's store, on the cache's worker).
    using Store = std::function<QCoro::Task<void>(QImage image, BrowserTabPreviewTarget target)>;

    struct Dependencies {
        QPointer<BrowserTabPreviewCaptureLimiter> limiter;
        ImageCapture imageCapture;
        Store store;
        // The frontmost application's process, none when there is none.
        std::function<std::optional<qint32>()> frontmostProcess;
        std::function<QDateTime()> now;
        // The cover of a video page (none: the window is captured as for any page).
        std::function<QCoro::Task<std::optional<QImage>>(QString videoID)> videoCover;
    };

    explicit BrowserTabPreviewCaptureService(Dependencies dependencies);

    // The window's frame as the window server has it now, in points; none when it is not listed.
    using CurrentWindowFrame = std::function<std::optional<QRectF>(quint32 windowID)>;

    // The built-in capture: the window through the provider (with the window's frame as the
    // expected one), cropped to the web area found through `accessibility`, then shrunk. The
    // frame is the window's as the picture is taken (`currentFrame`, on the calling thread): the
    // target's was read with its tabs, and a window moved or resized since would be cut where
    // its page was before.
    static ImageCapture windowCapture(std::shared_ptr<const WindowCaptureProvider> provider,
                                      std::shared_ptr<platform::Accessibility> accessibility,
                                      CurrentWindowFrame currentFrame = {});

    // One picture of the target's page: a video page outside private windows shows its cover,
    // fitted to 480 × 300, any other page the capture. None unless the tab is its window's active tab and a web
    // page and, without `allowsBackground`, its browser is the frontmost application; none when
    // stopped before or after the capture (the limiter is released either way). With
    // `storesInCache` the picture is stored for the tab before this returns. The record carries
    // the picture only: the tab's identity comes from the target, never from it. `taken` sees
    // each picture of the window as it was taken, also one stopped after.
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> capture(BrowserTabPreviewTarget target, bool storesInCache,
                                                                bool allowsBackground, std::stop_token stop = {},
                                                                std::function<void(const QImage&)> taken = {});
    // Stores the record's picture for the target (its other fields are ignored).
    QCoro::Task<void> store(BrowserTabPreviewRecord record, BrowserTabPreviewTarget target);

    // The web area's frame in the window: the window found by number, else by a frame within
    // 3 points (position) and 6 points (size); candidates by hit testing at three points, else by
    // a bounded walk of the window's elements. Blocking; off the main thread.
    static std::optional<QRectF> webAreaFrame(platform::Accessibility& accessibility, qint32 ownerPID,
                                              quint32 windowID, const QRectF& windowFrame,
                                              const std::optional<QString>& targetURL);
    // Whether the target's web area, found as webAreaFrame finds it, is still loading its page (its
    // browser may draw its loading status over the page meanwhile); false where none is found.
    // Blocking; off the main thread.
    static bool pageIsLoading(platform::Accessibility& accessibility, const BrowserTabPreviewTarget& target);
    // The window picture cut to the target's web area; none when no crop is possible.
    static std::optional<QImage> cropToWebArea(platform::Accessibility& accessibility, const QImage& image,
                                               const BrowserTabPreviewTarget& target);

    static constexpr int maximumClimb = 16;
    static constexpr int maximumTraversal = 64;
    static constexpr int maximumDepth = 12;

private:
    std::shared_ptr<Dependencies> m_dependencies;
};

} // namespace quaymark
