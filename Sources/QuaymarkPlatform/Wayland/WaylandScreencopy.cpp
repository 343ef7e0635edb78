#include "Wayland/WaylandScreencopy.hpp"

#include "Wayland/WaylandToplevelEvents.hpp"

#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

constexpr uint32_t kScreencopyVersion = 3;
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kScreencopyOutputVersion = 2;
constexpr int kMaximumOutputs = 16;
constexpr uint32_t kYInvert = 1;

struct CaptureOutput {
    wl_output* proxy = nullptr;
    QPoint position;
    QSize mode;
    int scale = 1;
    QRect geometry() const { return QRect(position, mode / std::max(scale, 1)); }
};

// One connection's state during a capture.
struct Capture {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    wl_shm* shm = nullptr;
    QList<CaptureOutput*> outputs;
    zwlr_screencopy_frame_v1* frame = nullptr;
    std::optional<WaylandScreencopyLayout> layout;
    bool bufferAdvertised = false;
    bool bufferDone = false;
    bool ready = false;
    bool failed = false;
    uint32_t flags = 0;

    ~Capture()
    {
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
        for (CaptureOutput* output : std::as_const(outputs)) {
            wl_output_destroy(output->proxy);
            delete output;
        }
        if (shm)
            wl_shm_destroy(shm);
        if (manager)
            zwlr_screencopy_manager_v1_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*, int32_t)
{
    auto* output = static_cast<CaptureOutput*>(data);
    if (std::abs(qint64(x)) <= wayland_screencopy::maximumSide && std::abs(qint64(y)) <= wayland_screencopy::maximumSide)
        output->position = QPoint(x, y);
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if ((flags & WL_OUTPUT_MODE_CURRENT) && width > 0 && height > 0 && width <= wayland_screencopy::maximumSide
        && height <= wayland_screencopy::maximumSide)
        static_cast<CaptureOutput*>(data)->mode = QSize(width, height);
}
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor)
{
    if (factor >= 1 && factor <= 16)
        static_cast<CaptureOutput*>(data)->scale = factor;
}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* capture = static_cast<Capture*>(data);
    const QByteArrayView named(interface);
    if (named == QByteArrayView(zwlr_screencopy_manager_v1_interface.name) && !capture->manager) {
        capture->manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, kScreencopyVersion)));
    } else if (named == QByteArrayView(wl_shm_interface.name) && !capture->shm) {
        capture->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, kShmVersion));
    } else if (named == QByteArrayView(wl_output_interface.name) && capture->outputs.size() < kMaximumOutputs) {
        static const wl_output_listener listener{&outputGeometry, &outputMode, &outputDone, &outputScale, &outputName, &outputDescription};
        auto* output = new CaptureOutput;
        output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, kScreencopyOutputVersion)));
        wl_output_add_listener(output->proxy, &listener, output);
        capture->outputs.append(output);
    }
}
void registryGlobalRemove(void*, wl_registry*, uint32_t) {}

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride)
{
    auto* capture = static_cast<Capture*>(data);
    // The first shm buffer the frame offers that can be read.
    if (!capture->layout)
        capture->layout = wayland_screencopy::layout(format, width, height, stride);
    capture->bufferAdvertised = true;
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags)
{
    static_cast<Capture*>(data)->flags = flags;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t)
{
    static_cast<Capture*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<Capture*>(data)->failed = true;
}
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<Capture*>(data)->bufferDone = true;
}

// Dispatches until the condition holds, the connection fails or the deadline passes.
bool dispatchUntil(Capture& capture, const std::function<bool()>& condition, std::chrono::steady_clock::time_point deadline)
{
    while (!condition()) {
        if (wl_display_dispatch_pending(capture.display) == -1)
            return false;
        if (condition())
            return true;
        while (wl_display_prepare_read(capture.display) != 0)
            if (wl_display_dispatch_pending(capture.display) == -1)
                return false;
        if (wl_display_flush(capture.display) == -1 && errno != EAGAIN) {
            wl_display_cancel_read(capture.display);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(capture.display);
            return false;
        }
        pollfd descriptor{wl_display_get_fd(capture.display), POLLIN, 0};
        const int polled = ::poll(&descriptor, 1, int(left.count()));
        if (polled <= 0) {
            wl_display_cancel_read(capture.display);
            if (polled < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (wl_display_read_events(capture.display) == -1)
            return false;
    }
    return true;
}

QImage::Format imageFormat(quint32 format)
{
    switch (format) {
    case wayland_screencopy::argb8888: return QImage::Format_ARGB32;
    case wayland_screencopy::xrgb8888: return QImage::Format_RGB32;
    case wayland_screencopy::abgr8888: return QImage::Format_RGBA8888;
    default: return QImage::Format_RGBX8888;
    }
}

} // namespace

std::shared_ptr<WaylandScreencopy> WaylandScreencopy::create(const QByteArray& displayName)
{
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    Capture probe;
    probe.display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!probe.display)
        return nullptr;
    static const wl_registry_listener listener{&registryGlobal, &registryGlobalRemove};
    probe.registry = wl_display_get_registry(probe.display);
    wl_registry_add_listener(probe.registry, &listener, &probe);
    if (wl_display_roundtrip(probe.display) == -1 || !probe.manager || !probe.shm)
        return nullptr;
    return std::shared_ptr<WaylandScreencopy>(new WaylandScreencopy(displayName));
}

std::optional<QRect> WaylandScreencopy::windowRegion(const WaylandNativeWindow& window, const QList<QRect>& ownWindows,
                                                    std::chrono::steady_clock::time_point now)
{
    if (window.states.minimized || !window.states.activated || window.frame.isEmpty())
        return std::nullopt;
    if (now - window.statesSince < statesSettle)
        return std::nullopt; // told, perhaps not drawn yet
    if (!window.frameTold && !window.states.fullScreen)
        return std::nullopt; // somewhere on its output, beside other windows
    for (const QRect& own : ownWindows)
        if (own.intersects(window.frame))
            return std::nullopt;
    return window.frame;
}

std::optional<QImage> WaylandScreencopy::windowPicture(const WaylandNativeWindow& window, const QList<QRect>& ownWindows) const
{
    const auto kept = [&]() -> std::optional<QImage> {
        const std::lock_guard held(m_keptLock);
        for (const auto& [number, picture] : std::as_const(m_kept))
            if (number == window.number)
                return picture;
        return std::nullopt;
    };
    const std::optional<QRect> region = windowRegion(window, ownWindows);
    if (!region)
        return kept();
    QRect output;
    const std::optional<QImage> picture = captureOutput(region->center(), std::chrono::seconds(3), &output);
    if (!picture || output.isEmpty())
        return kept();
    // The region in the picture's pixels (the output may be scaled).
    const double scale = double(picture->width()) / double(output.width());
    const QRect inOutput = region->intersected(output).translated(-output.topLeft());
    const QRect pixels(qRound(inOutput.x() * scale), qRound(inOutput.y() * scale), qRound(inOutput.width() * scale),
                       qRound(inOutput.height() * scale));
    const QRect within = pixels.intersected(picture->rect());
    if (within.isEmpty())
        return kept();
    QImage own = picture->copy(within);
    {
        const std::lock_guard held(m_keptLock);
        m_kept.removeIf([&](const std::pair<quint32, QImage>& entry) { return entry.first == window.number; });
        m_kept.append({window.number, own});
        while (m_kept.size() > maximumKeptPictures)
            m_kept.removeFirst();
    }
    return own;
}

std::optional<QImage> WaylandScreencopy::captureOutput(QPoint point, std::chrono::milliseconds timeout, QRect* outputGeometry) const
{
    const std::lock_guard held(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Capture capture;
    capture.display = wl_display_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!capture.display)
        return std::nullopt;
    static const wl_registry_listener listener{&registryGlobal, &registryGlobalRemove};
    capture.registry = wl_display_get_registry(capture.display);
    wl_registry_add_listener(capture.registry, &listener, &capture);
    // The globals, then the outputs' places.
    if (wl_display_roundtrip(capture.display) == -1 || !capture.manager || !capture.shm || wl_display_roundtrip(capture.display) == -1)
        return std::nullopt;
    const auto output = std::find_if(capture.outputs.cbegin(), capture.outputs.cend(),
                                     [&](const CaptureOutput* candidate) { return candidate->geometry().contains(point); });
    if (output == capture.outputs.cend())
        return std::nullopt;
    if (outputGeometry)
        *outputGeometry = (*output)->geometry();
    static const zwlr_screencopy_frame_v1_listener frameListener{&frameBuffer, &frameFlags,  &frameReady,     &frameFailed,
                                                                 &frameDamage, &frameDmabuf, &frameBufferDone};
    capture.frame = zwlr_screencopy_manager_v1_capture_output(capture.manager, 0, (*output)->proxy);
    zwlr_screencopy_frame_v1_add_listener(capture.frame, &frameListener, &capture);
    // Version 3 ends the offers with buffer_done; earlier ones offer one shm buffer.
    const bool offersEnd = zwlr_screencopy_manager_v1_get_version(capture.manager) >= 3;
    if (!dispatchUntil(capture, [&] { return capture.failed || (offersEnd ? capture.bufferDone : capture.bufferAdvertised); }, deadline)
        || capture.failed || !capture.layout)
        return std::nullopt;
    const WaylandScreencopyLayout layout = *capture.layout;

    const int descriptor = ::memfd_create("quaymark-screencopy", MFD_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    if (::ftruncate(descriptor, off_t(layout.bytes)) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    void* mapped = ::mmap(nullptr, std::size_t(layout.bytes), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
        ::close(descriptor);
        return std::nullopt;
    }
    wl_shm_pool* pool = wl_shm_create_pool(capture.shm, descriptor, int32_t(layout.bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, layout.width, layout.height, layout.stride, layout.format);
    wl_shm_pool_destroy(pool);
    ::close(descriptor);
    zwlr_screencopy_frame_v1_copy(capture.frame, buffer);
    const bool done = dispatchUntil(capture, [&] { return capture.ready || capture.failed; }, deadline) && capture.ready;
    std::optional<QImage> picture;
    if (done) {
        const QImage view(static_cast<const uchar*>(mapped), layout.width, layout.height, layout.stride, imageFormat(layout.format));
        QImage copy = view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (capture.flags & kYInvert)
            copy.mirror(false, true);
        picture = std::move(copy);
    }
    wl_buffer_destroy(buffer);
    ::munmap(mapped, std::size_t(layout.bytes));
    return picture;
}

} // namespace quaymark::platform
