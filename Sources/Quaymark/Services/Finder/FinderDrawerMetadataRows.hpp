#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace quaymark {

namespace platform {
class MediaInfoReader;
class Spotlight;
} // namespace platform

// One label and value of the Finder drawer's inspector; id is a stable key such as "text-lines".
struct FinderDrawerMetadataRow {
    QString id;
    QString title;
    QString value;

    bool operator==(const FinderDrawerMetadataRow&) const = default;
};

struct FinderDrawerMetadataSection {
    QString id;
    QString title;
    QList<FinderDrawerMetadataRow> rows;

    bool operator==(const FinderDrawerMetadataSection&) const = default;
};

size_t qHash(const FinderDrawerMetadataRow& row, size_t seed = 0);
size_t qHash(const FinderDrawerMetadataSection& section, size_t seed = 0);

enum class FinderDrawerTextEncoding { utf8, utf16LittleEndian, utf16BigEndian, ascii, unknown };

enum class FinderDrawerMetadataErrorKind {
    cancelled,      // the caller gave up
    unreadable,     // a file that could not be opened or read
    mediaLoadFailed // the media reader failed on the file
};

struct FinderDrawerMetadataError {
    FinderDrawerMetadataErrorKind kind = FinderDrawerMetadataErrorKind::unreadable;
    QString message;

    bool operator==(const FinderDrawerMetadataError&) const = default;
};

template <typename T>
using FinderDrawerMetadataResult = std::expected<T, FinderDrawerMetadataError>;

// Asked at the points where a metadata build may stop; empty: never cancelled.
using FinderDrawerMetadataIsCancelled = std::function<bool()>;

inline bool isMetadataBuildCancelled(const FinderDrawerMetadataIsCancelled& isCancelled)
{
    return isCancelled && isCancelled();
}

inline FinderDrawerMetadataError metadataBuildCancelledError()
{
    return {FinderDrawerMetadataErrorKind::cancelled, QStringLiteral("cancelled")};
}

// How the inspector's metadata is arranged into sections, the rows of each kind of file and the
// formatters they share. Every builder holds no state and may run on any thread; the readers
// block, so the metadata service runs them off the main thread.
class FinderDrawerMetadataRows {
public:
    using Row = FinderDrawerMetadataRow;
    using Rows = QList<FinderDrawerMetadataRow>;

    // "basic" (kind, size, default application), "time" (only with a date), "type" (only with
    // type rows) and "location" (location, source, tags).
    static QList<FinderDrawerMetadataSection> sections(const QString& kind, std::optional<qint64> fileSize,
                                                       const std::optional<QDateTime>& createdAt,
                                                       const std::optional<QDateTime>& modifiedAt,
                                                       const std::optional<QDateTime>& lastOpenedAt,
                                                       const std::optional<QString>& source, const QStringList& tagNames,
                                                       const std::optional<QString>& defaultApplicationName,
                                                       const Rows& typeRows, const QUrl& locationURL);

    // Dimensions, colour model, alpha and orientation as the image's header reports them (no pixel
    // is decoded). No rows for a file that is not a readable image.
    static FinderDrawerMetadataResult<Rows> imageRows(const QUrl& url, const FinderDrawerMetadataIsCancelled& isCancelled = {});
    // Duration, first video track's size, frame rate and bit rate, else the audio track's bit rate.
    // No rows without a reader; the reader's failure is passed on.
    static FinderDrawerMetadataResult<Rows> mediaRows(const QUrl& url, const platform::MediaInfoReader* reader,
                                                      const FinderDrawerMetadataIsCancelled& isCancelled = {});
    // Pages, encryption, the first page's size, title and author; no rows for a file the PDF
    // reader cannot read.
    static FinderDrawerMetadataResult<Rows> pdfRows(const QUrl& url, const FinderDrawerMetadataIsCancelled& isCancelled = {});
    // Title, authors, pages and words of an office document from the search index.
    static Rows spotlightRows(const QUrl& url, const platform::Spotlight* spotlight);

    static QString durationText(double seconds);
    static QString bitrateText(double bitsPerSecond);
    static QString encodingText(FinderDrawerTextEncoding encoding);
    static QString newlineText(QStringView text);
    static QString languageName(const QUrl& url);
    static QString dateText(const QDateTime& date);

    static QString yesNo(bool value);
};

} // namespace quaymark
