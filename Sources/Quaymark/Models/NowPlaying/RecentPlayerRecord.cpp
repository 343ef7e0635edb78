#include "Models/NowPlaying/RecentPlayerRecord.hpp"

#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace quaymark {

RecentPlayerRecord RecentPlayerRecord::from(const NowPlayingInfo& item)
{
    return {item.id,
            item.title,
            item.subtitle,
            item.source,
            item.sourceURL,
            item.artwork ? thumbnailData(*item.artwork) : std::nullopt,
            item.duration,
            item.elapsed,
            item.commandTarget};
}

NowPlayingInfo RecentPlayerRecord::item(const QDateTime& now) const
{
    NowPlayingInfo rebuilt;
    rebuilt.id = id;
    rebuilt.title = title;
    rebuilt.subtitle = subtitle;
    rebuilt.source = source;
    rebuilt.sourceURL = sourceURL;
    if (artwork) {
        QImage image = QImage::fromData(*artwork);
        if (!image.isNull())
            rebuilt.artwork = std::move(image);
    }
    rebuilt.duration = duration;
    rebuilt.elapsed = elapsed;
    rebuilt.isSystemPrimary = true;
    rebuilt.commandTarget = commandTarget;
    rebuilt.elapsedSampledAt = now;
    return rebuilt;
}

std::optional<QByteArray> RecentPlayerRecord::thumbnailData(const QImage& image)
{
    const QSizeF points = image.deviceIndependentSize();
    const double w = points.width();
    const double h = points.height();
    if (image.isNull() || !(w > 0) || !(h > 0))
        return std::nullopt;
    const double scale = 128.0 / std::max(w, h);
    // std::round rounds halves away from zero.
    const int pixelWidth = std::max(1, int(std::round(w * scale)));
    const int pixelHeight = std::max(1, int(std::round(h * scale)));

    const QImage scaled = image.convertToFormat(QImage::Format_RGBA8888)
                              .scaled(pixelWidth, pixelHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "JPEG", 80))
        return std::nullopt;
    return bytes;
}

void RecentPlayerRecord::encode(JsonObjectEncoder& e) const
{
    e.encode("id", id);
    e.encode("title", title);
    e.encode("subtitle", subtitle);
    e.encode("source", source);
    e.encode("sourceURL", sourceURL);
    e.encode("artwork", artwork);
    e.encode("duration", duration);
    e.encode("elapsed", elapsed);
    e.encode("commandTarget", commandTarget);
}

RecentPlayerRecord RecentPlayerRecord::decode(JsonObjectDecoder& d)
{
    return {d.decode<QString>("id"),
            d.decode<QString>("title"),
            d.decode<QString>("subtitle"),
            d.decode<QString>("source"),
            d.decodeIfPresent<QUrl>("sourceURL"),
            d.decodeIfPresent<QByteArray>("artwork"),
            d.decode<double>("duration"),
            d.decode<double>("elapsed"),
            d.decode<MediaCommandTarget>("commandTarget")};
}

} // namespace quaymark
