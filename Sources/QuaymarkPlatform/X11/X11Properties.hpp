#pragma once

#include "X11/X11PropertyDecoders.hpp"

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

// A property reply for the decoders: the bytes it holds past its header (length four-byte units),
// whatever its value's length says.
inline X11PropertyValue x11PropertyValue(const xcb_get_property_reply_t* reply)
{
    if (!reply)
        return {};
    return {reply->type, reply->format, reply->value_len,
            QByteArrayView(reinterpret_cast<const char*>(reply + 1), qsizetype(reply->length) * 4)};
}

inline QList<quint32> x11Words(const xcb_get_property_reply_t* reply, qsizetype maximum = x11MaximumPropertyWords)
{
    return x11_properties::words(x11PropertyValue(reply), maximum).value_or(QList<quint32>{});
}

inline std::optional<quint32> x11Word(const xcb_get_property_reply_t* reply)
{
    return x11_properties::word(x11PropertyValue(reply));
}

} // namespace quaymark::platform
