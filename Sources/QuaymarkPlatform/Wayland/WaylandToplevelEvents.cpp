#include "Wayland/WaylandToplevelEvents.hpp"

#include <cstdlib>
#include <cstring>

namespace quaymark::platform {

namespace wayland_toplevel_events {

namespace {

// The protocol's state values.
enum : quint32 { maximizedValue = 0, minimizedValue = 1, activatedValue = 2, fullScreenValue = 3 };

} // namespace

std::optional<WaylandToplevelStates> states(const void* data, std::size_t size)
{
    const quint64 bytes = quint64(size);
    if (bytes % sizeof(quint32) != 0 || bytes / sizeof(quint32) > quint64(maximumStateEntries))
        return std::nullopt;
    if (bytes != 0 && data == nullptr)
        return std::nullopt;
    WaylandToplevelStates result;
    const auto* base = static_cast<const unsigned char*>(data);
    for (quint64 offset = 0; offset < bytes; offset += sizeof(quint32)) {
        quint32 value = 0;
        std::memcpy(&value, base + offset, sizeof(value));
        switch (value) {
        case maximizedValue: result.maximized = true; break;
        case minimizedValue: result.minimized = true; break;
        case activatedValue: result.activated = true; break;
        case fullScreenValue: result.fullScreen = true; break;
        default: break;
        }
    }
    return result;
}

QString text(const char* bytes, qsizetype maxBytes)
{
    if (bytes == nullptr || maxBytes <= 0)
        return {};
    qsizetype length = qsizetype(::strnlen(bytes, std::size_t(maxBytes) + 1));
    if (length > maxBytes) {
        // Cut before the character the bound falls in: back over continuation bytes.
        length = maxBytes;
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    QString decoded = QString::fromUtf8(bytes, length);
    decoded.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return decoded;
}

} // namespace wayland_toplevel_events

namespace plasma_window_events {

namespace {

enum : quint32 {
    keepAboveBit = 1u << 4,
    onAllDesktopsBit = 1u << 6,
    demandsAttentionBit = 1u << 7,
    skipTaskbarBit = 1u << 12,
};

} // namespace

WaylandToplevelStates states(quint32 flags)
{
    WaylandToplevelStates result;
    result.activated = flags & activeBit;
    result.minimized = flags & minimizedBit;
    result.maximized = flags & maximizedBit;
    result.fullScreen = flags & fullScreenBit;
    result.keepAbove = flags & keepAboveBit;
    result.onAllDesktops = flags & onAllDesktopsBit;
    result.demandsAttention = flags & demandsAttentionBit;
    result.skipTaskbar = flags & skipTaskbarBit;
    return result;
}

std::optional<QRect> geometry(qint32 x, qint32 y, quint32 width, quint32 height)
{
    const qint64 w = qint64(width);
    const qint64 h = qint64(height);
    if (w <= 0 || h <= 0 || w > maximumExtent || h > maximumExtent)
        return std::nullopt;
    if (std::abs(qint64(x)) > maximumExtent || std::abs(qint64(y)) > maximumExtent)
        return std::nullopt;
    return QRect(int(x), int(y), int(w), int(h));
}

std::optional<qint32> pid(quint32 value)
{
    if (value == 0 || value > maximumPid)
        return std::nullopt;
    return qint32(value);
}

} // namespace plasma_window_events

std::optional<WaylandScreencopyLayout> wayland_screencopy::layout(quint32 format, quint32 width, quint32 height, quint32 stride)
{
    if (format != argb8888 && format != xrgb8888 && format != abgr8888 && format != xbgr8888)
        return std::nullopt;
    const qint64 w = qint64(width);
    const qint64 h = qint64(height);
    const qint64 s = qint64(stride);
    if (w <= 0 || h <= 0 || w > maximumSide || h > maximumSide || s < w * 4 || s % 4 != 0)
        return std::nullopt;
    const qint64 bytes = s * h;
    if (bytes > maximumBytes)
        return std::nullopt;
    return WaylandScreencopyLayout{format, int(w), int(h), int(s), bytes};
}

void WaylandToplevelChanges::title(const char* bytes)
{
    m_pending.title = wayland_toplevel_events::text(bytes, wayland_toplevel_events::maximumTitleBytes);
}

void WaylandToplevelChanges::appId(const char* bytes)
{
    m_pending.appId = wayland_toplevel_events::text(bytes, wayland_toplevel_events::maximumAppIdBytes);
}

bool WaylandToplevelChanges::states(const void* data, std::size_t size)
{
    const auto decoded = wayland_toplevel_events::states(data, size);
    if (!decoded)
        return false;
    m_pending.states = *decoded;
    return true;
}

void WaylandToplevelChanges::enterOutput(quint32 output)
{
    if (!m_pending.outputs.contains(output) && m_pending.outputs.size() < wayland_toplevel_events::maximumOutputs)
        m_pending.outputs.append(output);
}

void WaylandToplevelChanges::leaveOutput(quint32 output)
{
    m_pending.outputs.removeAll(output);
}

void WaylandToplevelChanges::parent(quint32 number)
{
    m_pending.parent = number;
}

void WaylandToplevelChanges::pid(quint32 value)
{
    m_pending.pid = plasma_window_events::pid(value).value_or(0);
}

void WaylandToplevelChanges::geometry(qint32 x, qint32 y, quint32 width, quint32 height)
{
    m_pending.geometry = plasma_window_events::geometry(x, y, width, height).value_or(QRect());
}

void WaylandToplevelChanges::enterDesktop(const char* id)
{
    const QString decoded = wayland_toplevel_events::text(id, plasma_window_events::maximumDesktopIdBytes);
    if (!decoded.isEmpty() && !m_pending.desktops.contains(decoded) && m_pending.desktops.size() < plasma_window_events::maximumDesktops)
        m_pending.desktops.append(decoded);
}

void WaylandToplevelChanges::leaveDesktop(const char* id)
{
    m_pending.desktops.removeAll(wayland_toplevel_events::text(id, plasma_window_events::maximumDesktopIdBytes));
}

void WaylandToplevelChanges::resourceName(const char* bytes)
{
    m_pending.resourceName = wayland_toplevel_events::text(bytes, wayland_toplevel_events::maximumAppIdBytes);
}

void WaylandToplevelChanges::iconName(const char* bytes)
{
    m_pending.iconName = wayland_toplevel_events::text(bytes, wayland_toplevel_events::maximumAppIdBytes);
}

void WaylandToplevelChanges::uuid(const char* bytes)
{
    m_pending.uuid = wayland_toplevel_events::text(bytes, plasma_window_events::maximumUuidBytes);
}

void WaylandToplevelChanges::plasmaStates(quint32 flags)
{
    m_pending.states = plasma_window_events::states(flags);
}

bool WaylandToplevelChanges::done()
{
    m_pending.statesSince = !m_done || m_pending.states != m_current.states ? std::chrono::steady_clock::now() : m_current.statesSince;
    const bool changed = !m_done || m_pending != m_current;
    m_current = m_pending;
    m_done = true;
    return changed;
}

} // namespace quaymark::platform
