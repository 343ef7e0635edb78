#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QString>

#include <expected>
#include <limits>
#include <memory>
#include <optional>

namespace quaymark::platform {

struct MediaVideoTrack {
    double naturalWidth = 0;
    double naturalHeight = 0;
    double nominalFrameRate = 0;  // frames per second; 0 when unknown
    double estimatedDataRate = 0; // bits per second; 0 when unknown

    bool operator==(const MediaVideoTrack&) const = default;
};

struct MediaAudioTrack {
    double estimatedDataRate = 0; // bits per second; 0 when unknown

    bool operator==(const MediaAudioTrack&) const = default;
};

// What an audio or video file reports of itself: its duration (not a number when unknown) and its
// first video and first audio track.
struct MediaInfo {
    double durationSeconds = std::numeric_limits<double>::quiet_NaN();
    std::optional<MediaVideoTrack> firstVideoTrack;
    std::optional<MediaAudioTrack> firstAudioTrack;
};

// Reads the duration and tracks of a media file. Blocks: for worker threads only.
class MediaInfoReader {
public:
    virtual ~MediaInfoReader() = default;
    // An error text when the file cannot be read as media.
    virtual std::expected<MediaInfo, QString> read(const QString& path) const = 0;
};

// Reads media files through ffprobe's JSON report.
class FfprobeMediaInfoReader final : public MediaInfoReader {
public:
    static constexpr Duration timeout = seconds(5);
    // A report of one file is a few kilobytes, four levels deep; past these it is refused unread.
    static constexpr qsizetype maximumReportBytes = 1 << 20;
    static constexpr int maximumReportDepth = 16;

    explicit FfprobeMediaInfoReader(QString program);
    // A reader over the ffprobe found on PATH; none when it is not installed.
    static std::shared_ptr<const MediaInfoReader> ifInstalled();

    std::expected<MediaInfo, QString> read(const QString& path) const override;
    // The report of "-show_format -show_streams" in JSON; refused past the bounds above.
    static std::expected<MediaInfo, QString> parse(const QByteArray& json);

private:
    QString m_program;
};

} // namespace quaymark::platform
