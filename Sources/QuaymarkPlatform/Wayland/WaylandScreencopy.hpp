#pragma once

#include "Wayland/WaylandDesktop.hpp"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace quaymark::platform {

// Pictures of the compositor's outputs through zwlr_screencopy_manager_v1, each on a connection of
// its own made for it (blocking: call off the main thread), into a wl_shm buffer sized from the
// frame's advertised size. One capture at a time.
class WaylandScreencopy {
public:
    // nullptr when no compositor answers or it offers no screencopy.
    static std::shared_ptr<WaylandScreencopy> create(const QByteArray& displayName = {});

    // The output's area in the global space (logical pixels) that holds the point; none: no output does.
    std::optional<QImage> outputPicture(QPoint point, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
    // A native window's picture while it is on top (activated or full screen, not minimised): its
    // region of its output. None otherwise, or when the compositor gives none.
    std::optional<QImage> windowPicture(const WaylandNativeWindow& window) const;

private:
    explicit WaylandScreencopy(QByteArray displayName) : m_displayName(std::move(displayName)) {}

    QByteArray m_displayName;
    mutable std::mutex m_lock;
};

} // namespace quaymark::platform
