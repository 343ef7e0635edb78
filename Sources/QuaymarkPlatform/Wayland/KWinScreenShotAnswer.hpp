#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace quaymark::platform {

// The shape of a raw picture KWin's ScreenShot2 interface answers with (its answer's "type",
// "width", "height", "stride" and "format", a QImage format number), checked before any byte is
// read: four bytes a pixel, sides and size bounded.
namespace kwin_screenshot {

inline constexpr qint64 maximumSide = 16384;
inline constexpr qint64 maximumBytes = qint64(256) * 1024 * 1024;

struct Layout {
    int format = 0; // QImage::Format
    int width = 0;
    int height = 0;
    qint64 stride = 0;
    qint64 bytes = 0; // stride * height: what the pipe carries
    bool operator==(const Layout& other) const = default;
};

// The answer's layout; none when it cannot be read, and why in `why` where given.
std::optional<Layout> layout(const QVariantMap& answer, QString* why = nullptr);

// What KWin's refusals say, for the log and the card: empty when the error is no refusal.
QString refusalText(const QString& errorName);

} // namespace kwin_screenshot

} // namespace quaymark::platform
