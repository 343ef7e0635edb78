#pragma once

#include <QByteArrayView>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <optional>

namespace quaymark::platform {

// The states a compositor tells of one toplevel.
struct WaylandToplevelStates {
    bool maximized = false;
    bool minimized = false;
    bool activated = false;
    bool fullScreen = false;
    // KDE Plasma tells these too (wlroots never does).
    bool skipTaskbar = false;
    bool onAllDesktops = false;
    bool keepAbove = false;
    bool demandsAttention = false;

    bool operator==(const WaylandToplevelStates& other) const = default;
};

// One toplevel as its last complete change (done) left it.
struct WaylandToplevelRecord {
    QString title;
    QString appId;
    WaylandToplevelStates states;
    QList<quint32> outputs; // the compositor's output names (registry names), at most maximumOutputs
    quint32 parent = 0;     // the parent toplevel's number; 0: none
    // What KDE Plasma tells beside (empty where the compositor does not).
    qint32 pid = 0;          // the client's process; 0: not told
    QRect geometry;          // its frame in the global space; empty: not told
    QStringList desktops;    // the virtual desktops (ids) it is on, at most maximumDesktops
    QString resourceName;    // an X11 window's instance name
    QString iconName;        // its icon in the icon theme
    QString uuid;            // the compositor's own name of the window
    // When the states last changed (the compositor draws a change a little after telling it);
    // not part of the comparison.
    std::chrono::steady_clock::time_point statesSince{};

    // Empty lists are equal however they were made (one that lost its last output keeps its
    // buffer; comparing it with a never-filled one's null data is no defined memory comparison).
    bool operator==(const WaylandToplevelRecord& other) const
    {
        const bool sameOutputs = (outputs.isEmpty() && other.outputs.isEmpty()) || outputs == other.outputs;
        const bool sameDesktops = (desktops.isEmpty() && other.desktops.isEmpty()) || desktops == other.desktops;
        return title == other.title && appId == other.appId && states == other.states && sameOutputs && parent == other.parent
               && pid == other.pid && geometry == other.geometry && sameDesktops && resourceName == other.resourceName
               && iconName == other.iconName && uuid == other.uuid;
    }
};

// What the compositor sends about toplevels, decoded beyond libwayland's own typing: texts cut to a
// bound on a character boundary, state arrays checked for their size before any read.
namespace wayland_toplevel_events {

constexpr qsizetype maximumTitleBytes = 4096;
constexpr qsizetype maximumAppIdBytes = 512;
// Entries of a state array read at most; the protocol knows four.
constexpr qsizetype maximumStateEntries = 64;
constexpr qsizetype maximumOutputs = 16;

// The state array's values (native 32-bit words). None when its size is no whole number of words
// or past the bound; values the protocol does not know are left out.
std::optional<WaylandToplevelStates> states(const void* data, std::size_t size);
// A string event's text: null is empty; read up to maxBytes, cut on a UTF-8 character's start;
// invalid sequences replaced, control characters dropped.
QString text(const char* bytes, qsizetype maxBytes);

} // namespace wayland_toplevel_events

// What KDE Plasma's window list sends beside texts, checked the same way: its state bit set, the
// frame, the pid and the virtual desktops' ids.
namespace plasma_window_events {

constexpr qsizetype maximumDesktopIdBytes = 256;
constexpr qsizetype maximumDesktops = 64;
constexpr qsizetype maximumUuidBytes = 128;
// Frames past this (either side, or a corner this far out) are no window's.
constexpr qint64 maximumExtent = 1 << 16;
// Linux's PID_MAX_LIMIT: no process has a greater id.
constexpr quint32 maximumPid = 4194304;

// The flags of a state_changed event; bits the protocol does not know are left out.
WaylandToplevelStates states(quint32 flags);
// The bits of set_state for a state (only active, minimised, maximised, full screen are asked).
enum : quint32 { activeBit = 1u << 0, minimizedBit = 1u << 1, maximizedBit = 1u << 2, fullScreenBit = 1u << 3 };
// A geometry event's frame; none when a side is empty or past the bound, or a corner too far out
// (64-bit arithmetic).
std::optional<QRect> geometry(qint32 x, qint32 y, quint32 width, quint32 height);
// A pid_changed event's process; none for 0 or past the kernel's range.
std::optional<qint32> pid(quint32 value);

} // namespace plasma_window_events

// The buffer a compositor asks for one screencopy frame, checked before anything is made of it.
struct WaylandScreencopyLayout {
    quint32 format = 0; // wl_shm's code
    int width = 0;
    int height = 0;
    int stride = 0;
    qint64 bytes = 0;
    bool operator==(const WaylandScreencopyLayout& other) const = default;
};

namespace wayland_screencopy {

constexpr qint64 maximumSide = 16384;
constexpr qint64 maximumBytes = 256LL * 1024 * 1024;
// wl_shm formats read: ARGB8888, XRGB8888, ABGR8888, XBGR8888 (4 bytes a pixel).
constexpr quint32 argb8888 = 0;
constexpr quint32 xrgb8888 = 1;
constexpr quint32 abgr8888 = 0x34324241;
constexpr quint32 xbgr8888 = 0x34324258;

// The layout of an advertised buffer; none when its format is not read, a side is empty or past
// the bound, the stride is shorter than a row or the whole past maximumBytes (64-bit arithmetic).
std::optional<WaylandScreencopyLayout> layout(quint32 format, quint32 width, quint32 height, quint32 stride);

} // namespace wayland_screencopy

// The double-buffered changes of one toplevel: events gather, done makes them current.
class WaylandToplevelChanges {
public:
    void title(const char* bytes);
    void appId(const char* bytes);
    // False (and nothing kept) when the array does not decode.
    bool states(const void* data, std::size_t size);
    void enterOutput(quint32 output);
    void leaveOutput(quint32 output);
    void parent(quint32 number);
    void pid(quint32 value);
    void geometry(qint32 x, qint32 y, quint32 width, quint32 height);
    // A virtual desktop entered (by id) or left; the list keeps its bound and each id once.
    void enterDesktop(const char* id);
    void leaveDesktop(const char* id);
    void resourceName(const char* bytes);
    void iconName(const char* bytes);
    void uuid(const char* bytes);
    void plasmaStates(quint32 flags);
    // Makes the gathered changes current; true when the record changed.
    bool done();

    const WaylandToplevelRecord& current() const { return m_current; }
    bool hasBeenDone() const { return m_done; }

private:
    WaylandToplevelRecord m_pending;
    WaylandToplevelRecord m_current;
    bool m_done = false;
};

} // namespace quaymark::platform
