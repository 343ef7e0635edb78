#include "Services/TabPreviews/BrowserTabPreviewCaptureService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/TabPreviews/BrowserTabVideoCover.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCaptureLimiter.hpp"
#include "Services/TabPreviews/BrowserTabPreviewTargetText.hpp"
#include "Services/WindowPreviews/WindowCaptureProvider.hpp"

#include <QCoroFuture>
#include <QPromise>
#include <QSet>

#include <cmath>
#include <deque>

namespace quaymark {

namespace {

using platform::AccessibilityElement;
namespace ax = platform::ax;

constexpr Duration tabPreviewReadTimeout = Duration(100);

struct TabPreviewWebArea {
    AccessibilityElement element;
    QRectF frame;
    std::optional<QString> url;
};

std::optional<platform::AccessibilityValue> tabPreviewRead(platform::Accessibility& accessibility,
                                                           const AccessibilityElement& element, const QString& name)
{
    (void)accessibility.setMessagingTimeout(element, tabPreviewReadTimeout);
    auto value = accessibility.copyAttribute(element, name);
    if (!value)
        return std::nullopt;
    return *value;
}

std::optional<QString> tabPreviewRole(platform::Accessibility& accessibility, const AccessibilityElement& element)
{
    const auto value = tabPreviewRead(accessibility, element, ax::kRole);
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<QString>(&value->storage()))
        return *text;
    return std::nullopt;
}

std::optional<QRectF> tabPreviewFrame(platform::Accessibility& accessibility, const AccessibilityElement& element)
{
    const auto position = tabPreviewRead(accessibility, element, ax::kPosition);
    const auto size = tabPreviewRead(accessibility, element, ax::kSize);
    if (!position || !size)
        return std::nullopt;
    const auto* point = std::get_if<QPointF>(&position->storage());
    const auto* extent = std::get_if<QSizeF>(&size->storage());
    if (!point || !extent)
        return std::nullopt;
    return QRectF(*point, *extent);
}

std::optional<QString> tabPreviewURL(platform::Accessibility& accessibility, const AccessibilityElement& element)
{
    const auto value = tabPreviewRead(accessibility, element, ax::kURL);
    if (!value)
        return std::nullopt;
    if (const auto* url = std::get_if<QUrl>(&value->storage()))
        return url->toString();
    if (const auto* text = std::get_if<QString>(&value->storage()))
        return *text;
    return std::nullopt;
}

QList<AccessibilityElement> tabPreviewElements(platform::Accessibility& accessibility, const AccessibilityElement& element,
                                               const QString& name)
{
    const auto value = tabPreviewRead(accessibility, element, name);
    if (!value)
        return {};
    if (const auto* list = std::get_if<QList<AccessibilityElement>>(&value->storage()))
        return *list;
    return {};
}

// The element the climb reached is the window: the window's own element, or where the window's
// element is another one than the application's (the window manager's window over an AT-SPI
// frame) the application's own window over most of the window's frame.
bool tabPreviewIsWindow(platform::Accessibility& accessibility, const AccessibilityElement& element,
                        const AccessibilityElement& window, const QRectF& windowFrame)
{
    if (element == window)
        return true;
    if (tabPreviewRole(accessibility, element) != QLatin1String("AXWindow"))
        return false;
    const auto frame = tabPreviewFrame(accessibility, element);
    if (!frame || frame->isEmpty() || windowFrame.isEmpty())
        return false;
    const QRectF common = frame->intersected(windowFrame);
    const double smaller = std::min(frame->width() * frame->height(), windowFrame.width() * windowFrame.height());
    return common.width() * common.height() >= 0.8 * smaller;
}

QList<TabPreviewWebArea> tabPreviewHitTest(platform::Accessibility& accessibility, const AccessibilityElement& app,
                                           const AccessibilityElement& window, const QRectF& windowFrame)
{
    const QList<QPointF> probes{windowFrame.center(),
                                QPointF(windowFrame.left() + 0.75 * windowFrame.width(), windowFrame.top() + 0.65 * windowFrame.height()),
                                QPointF(windowFrame.left() + 0.25 * windowFrame.width(), windowFrame.top() + 0.65 * windowFrame.height())};
    QList<TabPreviewWebArea> found;
    for (const QPointF& probe : probes) {
        (void)accessibility.setMessagingTimeout(app, tabPreviewReadTimeout);
        const QPointF point(static_cast<float>(probe.x()), static_cast<float>(probe.y()));
        const auto hit = accessibility.elementAtPosition(app, point);
        if (!hit || hit->isNull())
            continue;
        QSet<AccessibilityElement> visited;
        std::optional<TabPreviewWebArea> candidate;
        AccessibilityElement current = *hit;
        for (int examined = 0; examined < BrowserTabPreviewCaptureService::maximumClimb; ++examined) {
            if (visited.contains(current)) {
                candidate.reset();
                break;
            }
            visited.insert(current);
            if (tabPreviewRole(accessibility, current) == ax::kWebArea) {
                if (const auto frame = tabPreviewFrame(accessibility, current))
                    candidate = TabPreviewWebArea{current, *frame, tabPreviewURL(accessibility, current)};
            }
            if (tabPreviewIsWindow(accessibility, current, window, windowFrame)) {
                const bool known = candidate && std::any_of(found.cbegin(), found.cend(), [&](const TabPreviewWebArea& w) {
                                       return w.element == candidate->element;
                                   });
                if (candidate && !known)
                    found.append(*candidate);
                candidate.reset();
                break;
            }
            const auto parent = tabPreviewRead(accessibility, current, ax::kParent);
            const auto* next = parent ? std::get_if<AccessibilityElement>(&parent->storage()) : nullptr;
            if (!next || next->isNull()) {
                candidate.reset();
                break;
            }
            current = *next;
        }
    }
    return found;
}

QList<TabPreviewWebArea> tabPreviewTraverse(platform::Accessibility& accessibility, const AccessibilityElement& window)
{
    QList<TabPreviewWebArea> found;
    std::deque<std::pair<AccessibilityElement, int>> queue{{window, 0}};
    QSet<AccessibilityElement> visited;
    while (!queue.empty()) {
        if (visited.size() >= BrowserTabPreviewCaptureService::maximumTraversal)
            break;
        const auto [element, depth] = queue.front();
        queue.pop_front();
        if (depth > BrowserTabPreviewCaptureService::maximumDepth || visited.contains(element))
            continue;
        visited.insert(element);
        if (tabPreviewRole(accessibility, element) == ax::kWebArea) {
            if (const auto frame = tabPreviewFrame(accessibility, element))
                found.append({element, *frame, tabPreviewURL(accessibility, element)});
            continue;
        }
        if (depth == BrowserTabPreviewCaptureService::maximumDepth)
            continue;
        for (const AccessibilityElement& child : tabPreviewElements(accessibility, element, ax::kChildren))
            queue.emplace_back(child, depth + 1);
    }
    return found;
}

} // namespace

BrowserTabPreviewCaptureService::BrowserTabPreviewCaptureService(Dependencies dependencies)
    : m_dependencies(std::make_shared<Dependencies>(std::move(dependencies)))
{
}

namespace {

// The target's web area in the window as webAreaFrame finds it, with its element.
std::optional<TabPreviewWebArea> preferredWebArea(platform::Accessibility& accessibility, qint32 ownerPID, quint32 windowID,
                                                  const QRectF& windowFrame, const std::optional<QString>& targetURL)
{
    const AccessibilityElement app = accessibility.applicationElement(ownerPID);
    const QList<AccessibilityElement> windows = tabPreviewElements(accessibility, app, ax::kWindows);
    if (windows.isEmpty())
        return std::nullopt;
    std::optional<AccessibilityElement> window;
    for (const AccessibilityElement& candidate : windows) {
        (void)accessibility.setMessagingTimeout(candidate, tabPreviewReadTimeout);
        if (AccessibilityWindowIDResolver::id(accessibility, candidate) == windowID) {
            window = candidate;
            break;
        }
    }
    if (!window) {
        for (const AccessibilityElement& candidate : windows) {
            const auto frame = tabPreviewFrame(accessibility, candidate);
            if (frame && std::abs(frame->x() - windowFrame.x()) < 3 && std::abs(frame->y() - windowFrame.y()) < 3 &&
                std::abs(frame->width() - windowFrame.width()) < 6 && std::abs(frame->height() - windowFrame.height()) < 6) {
                window = candidate;
                break;
            }
        }
    }
    if (!window)
        return std::nullopt;
    QList<TabPreviewWebArea> areas = tabPreviewHitTest(accessibility, app, *window, windowFrame);
    if (areas.isEmpty())
        areas = tabPreviewTraverse(accessibility, *window);
    QList<BrowserTabPreviewCaptureGeometry::WebAreaCandidate> candidates;
    for (const TabPreviewWebArea& area : std::as_const(areas))
        candidates.append({area.frame, area.url});
    const std::optional<QRectF> best = BrowserTabPreviewCaptureGeometry::preferredWebAreaFrame(candidates, targetURL, windowFrame);
    if (!best)
        return std::nullopt;
    for (const TabPreviewWebArea& area : std::as_const(areas))
        if (area.frame.intersected(windowFrame) == *best)
            return TabPreviewWebArea{area.element, *best, area.url};
    return std::nullopt;
}

} // namespace

std::optional<QRectF> BrowserTabPreviewCaptureService::webAreaFrame(platform::Accessibility& accessibility, qint32 ownerPID,
                                                                    quint32 windowID, const QRectF& windowFrame,
                                                                    const std::optional<QString>& targetURL)
{
    const auto area = preferredWebArea(accessibility, ownerPID, windowID, windowFrame, targetURL);
    return area ? std::optional(area->frame) : std::nullopt;
}

bool BrowserTabPreviewCaptureService::pageIsLoading(platform::Accessibility& accessibility, const BrowserTabPreviewTarget& target)
{
    const auto area = preferredWebArea(accessibility, target.ownerPID, target.windowID, target.windowFrame, target.url);
    if (!area)
        return false;
    const auto busy = tabPreviewRead(accessibility, area->element, ax::kElementBusy);
    return busy && busy->toBool().value_or(false);
}

std::optional<QImage> BrowserTabPreviewCaptureService::cropToWebArea(platform::Accessibility& accessibility,
                                                                     const QImage& image,
                                                                     const BrowserTabPreviewTarget& target)
{
    if (target.windowFrame.isEmpty() || image.isNull())
        return std::nullopt;
    const auto area = webAreaFrame(accessibility, target.ownerPID, target.windowID, target.windowFrame, target.url);
    if (!area)
        return std::nullopt;
    const auto rect = BrowserTabPreviewCaptureGeometry::cropRect(*area, target.windowFrame, image.size());
    if (!rect)
        return std::nullopt;
    QImage cut = image.copy(*rect);
    if (cut.isNull())
        return std::nullopt;
    cut.setDevicePixelRatio(1.0);
    return cut;
}

BrowserTabPreviewCaptureService::ImageCapture
BrowserTabPreviewCaptureService::windowCapture(std::shared_ptr<const WindowCaptureProvider> provider,
                                               std::shared_ptr<platform::Accessibility> accessibility,
                                               CurrentWindowFrame currentFrame)
{
    return [provider, accessibility, currentFrame](BrowserTabPreviewTarget target) {
        auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
        QFuture<std::optional<QImage>> future = promise->future();
        promise->start();
        if (!provider || !accessibility) {
            promise->addResult(std::nullopt);
            promise->finish();
            return future;
        }
        // The clock belongs to this thread: read here, used on the worker.
        const Duration now = provider->clock().monotonic();
        if (currentFrame) {
            if (const std::optional<QRectF> frame = currentFrame(target.windowID); frame && !frame->isEmpty())
                target.windowFrame = *frame;
        }
        SerialQueue::runConcurrently([provider, accessibility, target, now, promise] {
            std::optional<QImage> result;
            if (const auto window = provider->captureNow(target.windowID, target.windowFrame, now)) {
                if (const auto cropped = cropToWebArea(*accessibility, *window, target))
                    result = BrowserTabPreviewCaptureGeometry::prepare(*cropped);
            }
            promise->addResult(result);
            promise->finish();
        });
        return future;
    };
}

QCoro::Task<std::optional<BrowserTabPreviewRecord>>
BrowserTabPreviewCaptureService::capture(BrowserTabPreviewTarget target, bool storesInCache, bool allowsBackground,
                                         std::stop_token stop, std::function<void(const QImage&)> taken)
{
    const std::shared_ptr<Dependencies> deps = m_dependencies;
    if (!target.isActive || !BrowserTabPreviewTargetText::isWebPage(target))
        co_return std::nullopt;
    if (!allowsBackground) {
        const std::optional<qint32> front = deps->frontmostProcess ? deps->frontmostProcess() : std::nullopt;
        if (!front || *front != target.ownerPID)
            co_return std::nullopt;
    }
    QPointer<BrowserTabPreviewCaptureLimiter> limiter = deps->limiter;
    if (!limiter || !deps->imageCapture)
        co_return std::nullopt;
    // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
    QCoro::Task<bool> admission = limiter->acquire(stop);
    const bool admitted = co_await admission;
    if (!admitted)
        co_return std::nullopt;
    if (stop.stop_requested()) {
        if (limiter)
            limiter->release();
        co_return std::nullopt;
    }
    std::optional<QImage> image;
    if (!target.isPrivate && deps->videoCover) {
        if (const std::optional<QString> videoID = BrowserTabVideoCover::youTubeVideoID(target.url)) {
            QCoro::Task<std::optional<QImage>> covering = deps->videoCover(*videoID);
            if (const std::optional<QImage> cover = co_await covering) {
                image = BrowserTabVideoCover::fitted(*cover, BrowserTabVideoCover::previewAspectRatio);
                if (!image)
                    image = BrowserTabPreviewCaptureGeometry::prepare(*cover);
            }
        }
    }
    if (!image && !stop.stop_requested()) {
        QFuture<std::optional<QImage>> pending = deps->imageCapture(target);
        image = co_await pending;
        if (image && taken)
            taken(*image);
    }
    if (limiter)
        limiter->release();
    if (stop.stop_requested() || !image)
        co_return std::nullopt;
    if (storesInCache && deps->store) {
        QCoro::Task<void> storing = deps->store(*image, target);
        co_await storing;
    }
    BrowserTabPreviewRecord record;
    record.recordID = QUuid::createUuid();
    record.image = *image;
    record.capturedAt = deps->now ? deps->now() : QDateTime::currentDateTimeUtc();
    co_return record;
}

QCoro::Task<void> BrowserTabPreviewCaptureService::store(BrowserTabPreviewRecord record, BrowserTabPreviewTarget target)
{
    const std::shared_ptr<Dependencies> deps = m_dependencies;
    if (deps->store) {
        QCoro::Task<void> storing = deps->store(record.image, target);
        co_await storing;
    }
}

} // namespace quaymark
