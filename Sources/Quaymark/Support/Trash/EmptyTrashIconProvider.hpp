#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quaymark {

// The broom of the clear buttons: an embedded SVG decoded once, on first use, and kept for the
// life of the process. A template image (only its alpha counts; callers tint it).
class EmptyTrashIconProvider {
public:
    EmptyTrashIconProvider() = delete;

    // Rendered at this many pixels a side; callers scale it to fit their square.
    static constexpr int kRenderedSide = 128;

    // None when the document does not decode. Main thread.
    static const std::optional<QImage>& image();
    // The embedded document.
    static QByteArray svgDocument();
    // Decodes an SVG document into a square template image; none when it does not decode.
    static std::optional<QImage> decode(const QByteArray& svg, int side = kRenderedSide);
};

} // namespace quaymark
