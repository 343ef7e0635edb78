#pragma once

#include "X11/X11SharedImageSegments.hpp"

#include <QByteArray>
#include <QHash>
#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace quaymark::platform {

class X11SharedConnection;

// Pictures of managed X11 windows on the program's shared connection (callable from any thread): with
// the Composite extension the top-level windows are redirected (automatically: the server still
// paints the screen) and a window's frame is read from its named pixmap; without it, a viewable
// window is read off the screen. An unmapped window (on another desktop) or one the window manager
// calls iconic (minimised, even while its frame still shrinks away) has no picture.
class X11WindowPictures {
public:
    // At most this many client-to-frame lookups are kept.
    static constexpr int maximumFrames = 512;
    // The largest picture read through shared memory (an 8K screen); larger ones use the socket.
    static constexpr size_t maximumSharedBytes = size_t(7680) * 4320 * 4;

    // nullptr when no X server answers. Empty display: $DISPLAY.
    static std::shared_ptr<X11WindowPictures> connect(const QByteArray& displayName = {});
    ~X11WindowPictures();
    X11WindowPictures(const X11WindowPictures&) = delete;
    X11WindowPictures& operator=(const X11WindowPictures&) = delete;

    bool isComposited() const { return m_composited; }
    // Whether pictures come through a shared memory segment (else through the socket).
    bool usesSharedMemory() const { return m_sharedMemory.load(); }
    // The window with the window manager's frame around it, at its pixel size. Read through shared
    // memory, the image lives in its segment until its last copy goes.
    std::optional<QImage> picture(quint32 window) const;
    // The segments pictures are read into.
    const X11SharedImageSegments* segments() const { return m_segments.get(); }

private:
    explicit X11WindowPictures(std::shared_ptr<X11SharedConnection> connection);
    // The child of the root that holds the window (its frame); 0 when the window is gone.
    quint32 topLevel(quint32 window) const;
    // A window reparented: its frame is looked up afresh; a window manager came: every frame is.
    void forgetFrame(quint32 window);
    void forgetFrames();
    std::optional<QImage> read(quint32 drawable, int width, int height, int depth) const;
    // The same through a shared memory segment; nullopt when that fails (read() then uses the socket).
    std::optional<QImage> readShared(quint32 drawable, int width, int height, int depth) const;

    std::shared_ptr<X11SharedConnection> m_shared;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_wmState = 0; // the ICCCM WM_STATE atom
    bool m_composited = false;
    mutable std::atomic<bool> m_sharedMemory{false};
    std::shared_ptr<X11SharedImageSegments> m_segments;
    mutable std::mutex m_lock;
    mutable QHash<quint32, quint32> m_frames; // client -> top level, at most maximumFrames
    quint64 m_framesGeneration = 0;           // counts the forgettings, under m_lock
    int m_handler = 0;                        // of the shared connection's events
};

} // namespace quaymark::platform
