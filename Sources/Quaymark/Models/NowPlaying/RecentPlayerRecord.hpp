#pragma once

#include "Json/JsonCoding.hpp"
#include "Models/NowPlaying/MediaCommand.hpp"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class QDateTime;
class QImage;

namespace quaymark {

struct NowPlayingInfo;

// The stored form of a recently seen now-playing item (a JSON array of these is kept under the
// runtime key "Quaymark.recentPlayers.v1"). "sourceURL" and "artwork" are left out when none.
struct RecentPlayerRecord {
    QString id;
    QString title;
    QString subtitle;
    QString source;
    std::optional<QUrl> sourceURL;
    std::optional<QByteArray> artwork; // JPEG thumbnail
    double duration = 0;
    double elapsed = 0;
    MediaCommandTarget commandTarget;

    // The artwork becomes a thumbnail whose longer side is 128 pixels.
    static RecentPlayerRecord from(const NowPlayingInfo& item);
    // The item rebuilt from the record: never playing, mode off, no modes offered, the system's
    // primary item, rate 0, sampled at now.
    NowPlayingInfo item(const QDateTime& now) const;

    // JPEG (quality 0.8) of the image scaled so its longer side is 128 pixels; none for an image
    // without a positive size or when encoding fails.
    static std::optional<QByteArray> thumbnailData(const QImage& image);

    void encode(JsonObjectEncoder& e) const;
    static RecentPlayerRecord decode(JsonObjectDecoder& d);
};

} // namespace quaymark
