#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

#include <optional>

namespace quaymark {

// An icon with its transparent margins trimmed: the visible part scaled to fill a square canvas
// along its longer side and centred along the other. Pure; safe on any thread.
struct ShortcutDragAppearance {
    QImage image;
    // Where the visible pixels lay in the square the icon was first drawn into, as fractions of
    // its side from the top-left corner; (0, 0, 1, 1) when nothing was trimmed.
    QRectF visibleBounds{0, 0, 1, 1};

    // Application icons are trimmed at this canvas side and alpha threshold.
    static constexpr int kApplicationCanvas = 512;
    static constexpr int kApplicationAlphaThreshold = 8;
    // Stack and drawer icons whose faint shadows must not count.
    static constexpr int kOpaqueAlphaThreshold = 230;

    // The image drawn into a canvasSize × canvasSize square, its pixels with alpha above
    // alphaThreshold deciding the bounds. An image that cannot be drawn or shows no such pixel
    // comes back unchanged with full bounds.
    // The result is outputSide pixels square (canvasSize when 0); the bounds stay fractions.
    static ShortcutDragAppearance of(const QImage& image, int canvasSize, int alphaThreshold, int outputSide = 0);

    // The image stretched over a transparent square of `canvasSize` pixels; null when it cannot be made.
    static QImage renderedBitmap(const QImage& image, int canvasSize);
    // The least rectangle, in pixels, holding every pixel whose alpha exceeds the threshold.
    static std::optional<QRect> alphaBounds(const QImage& bitmap, int alphaThreshold);
};

} // namespace quaymark
