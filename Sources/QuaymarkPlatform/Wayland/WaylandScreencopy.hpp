#pragma once

#include "Wayland/WaylandDesktop.hpp"

#include <QByteArray>
#include <QImage>
#include <QList>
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

    // A native window's own picture: its region of its output's picture while that region is the
    // window's alone (windowRegion), else the last such picture of it; none when it never was.
    // ownWindows: the frames of this program's shown windows, which may lie above it.
    std::optional<QImage> windowPicture(const WaylandNativeWindow& window, const QList<QRect>& ownWindows = {}) const;

    // The part of the output that shows only this window: its frame while it is the activated
    // window, not minimised, with a frame the compositor told (or full screen, where its frame is
    // its output) and none of the program's own windows over it, its states unchanged for
    // statesSettle (a window just made full screen or brought to the front is drawn so a frame or
    // a client's repaint later). None otherwise: the output's picture would hold other windows'
    // pixels.
    static std::optional<QRect> windowRegion(const WaylandNativeWindow& window, const QList<QRect>& ownWindows,
                                             std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    static constexpr std::chrono::milliseconds statesSettle{500};

    // Pictures kept for windows no longer showing alone.
    static constexpr int maximumKeptPictures = 32;

private:
    explicit WaylandScreencopy(QByteArray displayName) : m_displayName(std::move(displayName)) {}
    std::optional<QImage> captureOutput(QPoint point, std::chrono::milliseconds timeout, QRect* outputGeometry) const;

    QByteArray m_displayName;
    mutable std::mutex m_lock;
    mutable std::mutex m_keptLock;
    mutable QList<std::pair<quint32, QImage>> m_kept; // latest last, at most maximumKeptPictures
};

} // namespace quaymark::platform
