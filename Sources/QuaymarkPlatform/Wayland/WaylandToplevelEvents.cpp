#include "Wayland/WaylandToplevelEvents.hpp"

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

bool WaylandToplevelChanges::done()
{
    const bool changed = !m_done || m_pending != m_current;
    m_current = m_pending;
    m_done = true;
    return changed;
}

} // namespace quaymark::platform
