#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace quaymark {

// Where a tab's page lies in its window's picture. Frames are screen points with a top-left
// origin, as accessibility reports them; pixel rectangles count from the picture's top edge.
namespace BrowserTabPreviewCaptureGeometry {

inline constexpr double minimumSide = 40;       // points of a usable web area, pixels of a usable crop
inline constexpr int maximumPreviewSide = 480; // pixels on the longer side of a stored preview

struct WebAreaCandidate {
    QRectF frame;
    std::optional<QString> url;
};

// The web area to crop to: candidates clipped to the window (at least 40 x 40 points), those
// whose address equals the tab's (after normalising both) preferred, then the largest; the
// earlier one on equal area. For a tab with an address, a candidate showing another address is
// another tab's page and never picked; one without an address may be.
std::optional<QRectF> preferredWebAreaFrame(const QList<WebAreaCandidate>& candidates,
                                            const std::optional<QString>& targetURL, const QRectF& windowFrame);

// The pixel rectangle of the web area in a picture of the whole window; none when the overlap is
// under 40 x 40 points or the result under 40 x 40 pixels.
std::optional<QRect> cropRect(const QRectF& webAreaFrame, const QRectF& windowFrame, QSize imagePixelSize);

// Trimmed; scheme and host lower-cased and the fragment dropped when it parses as an address.
std::optional<QString> normalizedURL(const std::optional<QString>& url);

// None for a picture under 2 pixels a side; unchanged when its longer side is at most 480
// pixels, else scaled down to 480 on that side (each side truncated, at least 1).
std::optional<QImage> prepare(const QImage& image);

} // namespace BrowserTabPreviewCaptureGeometry
} // namespace quaymark
