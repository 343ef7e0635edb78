#include "Support/Style/QuaymarkWindowShadow.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if QUAYMARK_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace quaymark {

namespace {

// Three box blurs in a row come close to a Gaussian of the given deviation.
std::array<int, 3> boxRadii(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    const int smaller = int(std::round(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur of radius r along lines of `count` samples `step` apart, edges taken as clear.
void boxLine(const uchar* source, uchar* target, int count, int step, int r)
{
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(r, count - 1); ++i)
        sum += source[i * step];
    for (int i = 0; i < count; ++i) {
        target[i * step] = uchar((sum + width / 2) / width);
        const int enter = i + r + 1;
        const int leave = i - r;
        if (enter < count)
            sum += source[enter * step];
        if (leave >= 0)
            sum -= source[leave * step];
    }
}

void blurAlpha(QImage& image, double sigma)
{
    if (sigma <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const qsizetype stride = image.bytesPerLine();
    std::vector<uchar> scratch(size_t(stride) * h);
    uchar* bits = image.bits();
    for (int r : boxRadii(sigma)) {
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, scratch.data() + y * stride, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(scratch.data() + x, bits + x, h, int(stride), r);
    }
}

#if QUAYMARK_HAS_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositingManagerRuns()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    const auto atomCookie = xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_NONE)
        return false;
    const auto ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}
#endif

} // namespace

QMargins QuaymarkWindowShadow::margins() const
{
    auto reach = [](double extent) { return std::max(0, int(std::ceil(extent))); };
    return QMargins(reach(radius - offset.x()), reach(radius - offset.y()), reach(radius + offset.x()),
                    reach(radius + offset.y()));
}

QImage QuaymarkWindowShadow::render(const QRectF& shape, const QSize& canvas, double devicePixelRatio) const
{
    const QSize pixels = (QSizeF(canvas) * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    QPainterPath outline;
    outline.addRoundedRect(shape, cornerRadius, cornerRadius);

    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(outline.translated(offset), Qt::black);
    }
    // A Core Animation-style radius: the blur's deviation is half of it.
    blurAlpha(alpha, radius * devicePixelRatio / 2);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    const double strength = std::clamp(opacity, 0.0, 1.0);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* from = alpha.constScanLine(y);
        auto* to = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            to[x] = qRgba(0, 0, 0, int(std::lround(from[x] * strength)));
    }
    {
        // The window's own area stays clear, so a translucent window does not darken over it.
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(outline, Qt::black);
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

bool QuaymarkWindowShadow::paintedByProgram()
{
    // Other platforms always composite; a bare X server does so only under a compositing manager.
    if (QGuiApplication::platformName() == u"xcb") {
#if QUAYMARK_HAS_XCB
        return x11CompositingManagerRuns();
#else
        return false;
#endif
    }
    return true;
}

} // namespace quaymark
