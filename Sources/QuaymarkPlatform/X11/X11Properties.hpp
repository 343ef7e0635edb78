#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace quaymark::platform {

// A reply of the X server, freed with it.
template <class T>
using X11Reply = std::unique_ptr<T, decltype(&std::free)>;

// The ICCCM state of a minimised window (WM_STATE, WM_CHANGE_STATE).
inline constexpr quint32 x11IconicState = 3;

// Property values larger than this many 32-bit words are cut.
inline constexpr quint32 x11MaximumPropertyWords = 64 * 1024;

inline X11Reply<xcb_get_property_reply_t> x11TakeProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    return {xcb_get_property_reply(connection, cookie, nullptr), &std::free};
}

inline QList<quint32> x11Words(const xcb_get_property_reply_t* reply)
{
    QList<quint32> words;
    if (!reply || reply->format != 32)
        return words;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    words.reserve(count);
    for (int i = 0; i < count; ++i)
        words.append(data[i]);
    return words;
}

inline std::optional<quint32> x11Word(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(reply));
}

inline QByteArray x11Bytes(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

} // namespace quaymark::platform
