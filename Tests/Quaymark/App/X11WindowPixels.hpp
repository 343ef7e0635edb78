#pragma once

// What the X server shows of a window: its own pixels, read from the server.
#include <QByteArray>
#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quaymark::testing {

// A window's own pixels (its contents with their alpha, as a compositing manager takes them) and
// where they lie on the root; a null image unless it is a 32-bit window that shows.
struct ArgbWindowPixels {
    QImage image;
    QRect area;
};
inline ArgbWindowPixels windowArgbPixels(const QByteArray& display, quint32 window)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    ArgbWindowPixels pixels;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        if (geometry && origin && geometry->depth == 32 && geometry->width > 0 && geometry->height > 0) {
            const QSize size(geometry->width, geometry->height);
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
                nullptr);
            if (reply && xcb_get_image_data_length(reply) >= size.width() * size.height() * 4) {
                pixels.image = QImage(xcb_get_image_data(reply), size.width(), size.height(), size.width() * 4,
                                      QImage::Format_ARGB32_Premultiplied).copy();
                pixels.area = QRect(QPoint(origin->dst_x, origin->dst_y), size);
            }
            std::free(reply);
        }
        std::free(geometry);
        std::free(origin);
    }
    xcb_disconnect(connection);
    return pixels;
}

} // namespace quaymark::testing
