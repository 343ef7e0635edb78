#pragma once

#include "Platform/System/Thumbnails.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quaymark::platform {

// Thumbnails through the desktop's shared thumbnail cache: <root>/{normal,large,x-large}/<md5 of
// the file URI>.png, valid while its Thumb::URI and Thumb::MTime match the file; an entry under
// <root>/fail/<any program>/ for the file's version means none can be made. Otherwise the picture
// is made by Qt's image readers at a bounded size (the first page of a PDF through poppler, when
// built with it) and stored there: written under a temporary name in the folder, then renamed
// into place (files 0600, folders 0700). A file that cannot be decoded gets its fail entry.
class FreedesktopThumbnails final : public Thumbnails {
public:
    // Stored pictures and source images read at most, in bytes.
    static constexpr qint64 kMaximumStoredBytes = 8 * 1024 * 1024;
    // Source images whose pixel count exceeds this are not decoded.
    static constexpr qint64 kMaximumSourcePixels = 100'000'000;

    // root: the thumbnail cache folder; empty for $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails).
    explicit FreedesktopThumbnails(QString root = {}, QString programName = QStringLiteral("quaymark"));

    std::optional<QImage> thumbnail(const QString& path, QSize pixelSize) override;

    static QString defaultRoot();
    // The cache folder name and its edge in pixels for a request: the smallest that holds it,
    // x-large (512) at most.
    struct Flavour {
        QString folder;
        int edge = 0;
    };
    static Flavour flavourFor(QSize pixelSize);
    // The file's URI as the cache keys it (file:// with its path percent-encoded).
    static QByteArray uriOf(const QString& absolutePath);
    static QString fileNameOf(const QByteArray& uri);
    // Whether a stored PNG describes this version of the file, reading only its text chunks.
    static bool describes(QByteArrayView png, const QByteArray& uri, qint64 modifiedSeconds);
    // Whether PDF first pages are drawn: the PDF module (poppler) was built and loads; loads it.
    static bool readsPdf();

    QString root() const { return m_root; }

private:
    std::optional<QImage> stored(const QString& file, const QByteArray& uri, qint64 modifiedSeconds) const;
    bool hasFailEntry(const QString& fileName, const QByteArray& uri, qint64 modifiedSeconds) const;
    void store(const QString& folder, const QString& fileName, QImage image) const;

    QString m_root;
    QString m_programName;
};

} // namespace quaymark::platform
