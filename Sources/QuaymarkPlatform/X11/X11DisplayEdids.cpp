#include "X11/X11DisplayEdids.hpp"

#include "Platform/Workspace/DisplayUUID.hpp"
#include "X11/X11SharedConnection.hpp"

#include <xcb/randr.h>

#include <cstdlib>
#include <memory>

namespace quaymark::platform::X11DisplayEdids {

namespace {

template <typename T>
using EdidReply = std::unique_ptr<T, decltype(&std::free)>;

// An EDID block is 128 bytes, with extensions a few of them; more is not read.
constexpr quint32 kEdidLongsRead = 256;

} // namespace

std::optional<QByteArray> edid(const QByteArray& displayName, const QString& connector)
{
    const std::shared_ptr<X11SharedConnection> connection = X11SharedConnection::open(displayName);
    return connection ? edid(*connection, connector) : std::nullopt;
}

std::optional<QByteArray> edid(X11SharedConnection& connection, const QString& connector)
{
    const X11RoundTrips trips(connection);
    xcb_connection_t* c = connection.raw();
    EdidReply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, connection.root()), nullptr),
        &std::free);
    if (!resources)
        return std::nullopt;
    const QByteArray edidName("EDID");
    EdidReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(edidName.size()), edidName.constData()), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    const QByteArray wanted = connector.toUtf8();
    for (int i = 0; i < count; ++i) {
        EdidReply<xcb_randr_get_output_info_reply_t> info(
            xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr),
            &std::free);
        if (!info)
            continue;
        const QByteArray name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                              xcb_randr_get_output_info_name_length(info.get()));
        if (name != wanted)
            continue;
        EdidReply<xcb_randr_get_output_property_reply_t> property(
            xcb_randr_get_output_property_reply(
                c, xcb_randr_get_output_property(c, outputs[i], atom->atom, XCB_ATOM_ANY, 0, kEdidLongsRead, 0, 0), nullptr),
            &std::free);
        if (!property || property->format != 8)
            return std::nullopt;
        const int length = xcb_randr_get_output_property_data_length(property.get());
        if (length <= 0)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(property.get())), length);
    }
    return std::nullopt;
}

std::function<std::optional<QString>(const Display&)> uuidFunction(const QByteArray& displayName)
{
    return [connection = X11SharedConnection::open(displayName)](const Display& display) -> std::optional<QString> {
        if (const auto block = connection ? edid(*connection, display.name) : std::nullopt)
            return DisplayUUID::nameBased(*block);
        if (display.name.isEmpty())
            return std::nullopt;
        return DisplayUUID::nameBased(display.name.toUtf8());
    };
}

} // namespace quaymark::platform::X11DisplayEdids
