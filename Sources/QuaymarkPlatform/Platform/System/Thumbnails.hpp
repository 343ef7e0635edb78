#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quaymark::platform {

// Content thumbnails of files. thumbnail() blocks while it reads a stored picture or decodes the
// file, so it is called off the main thread; it may be called from several threads at once.
class Thumbnails {
public:
    virtual ~Thumbnails() = default;

    // The picture of the file at `path` fitting within `pixelSize` (never larger than the file's
    // own picture), or none when the file has no thumbnail (unsupported kind, unreadable, failed).
    virtual std::optional<QImage> thumbnail(const QString& path, QSize pixelSize) = 0;
};

} // namespace quaymark::platform
