#pragma once

#include "Services/BrowserTabPreviewCaptureService.hpp"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Video pages are previewed by their video's cover picture instead of a window capture: the
// video id read from the page's address, the cover's address on the video site's thumbnail host,
// and the cover fitted onto the preview's 480-wide canvas.
namespace BrowserTabVideoCover {

inline const QString shortLinkHost = QStringLiteral("youtu.be");
inline const QString siteDomain = QStringLiteral("youtube.com");
inline const QString thumbnailHost = QStringLiteral("i.ytimg.com");
// The cover sizes, in the order they are tried.
inline const QStringList sizeVariants{QStringLiteral("maxresdefault"), QStringLiteral("mqdefault")};
inline constexpr int canvasWidth = 480;
inline constexpr double previewAspectRatio = 1.6;

// The 11-character id of a video page's address (short links, "/watch?v=", "/shorts/", "/live/",
// "/embed/" on the site or any of its subdomains); none for every other address.
std::optional<QString> youTubeVideoID(const std::optional<QString>& address);
QUrl coverURL(const QString& videoID, const QString& sizeVariant);
// The cover scaled to fit, centred on an opaque black 480-wide canvas of the aspect ratio (width
// over height); none for a ratio not above 0, an empty image or a canvas too tall to make.
std::optional<QImage> fitted(const QImage& image, double aspectRatio);

} // namespace BrowserTabVideoCover

namespace BrowserTabPreviewBlankDetector {
// Whether a fresh capture shows a page that has not painted yet: a fifth or more of its 32 x 32
// reduction is opaque near-black.
bool looksUnready(const QImage& image);
} // namespace BrowserTabPreviewBlankDetector

// The covers fetched while the program runs: at most 40, the oldest stored going first; an id
// whose every size failed is never fetched again. Nothing is written to disk. Requests may
// overlap while one waits for the network; the tables change on the main thread only.
class BrowserTabVideoCoverStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxEntries = 40;

    // One GET's answer: its HTTP status (0 without an HTTP response) and body.
    struct Response {
        int statusCode = 0;
        QByteArray body;
    };
    // Fetches an address (plain GET, nothing stored, short time-outs); none on a transport failure.
    using Fetch = std::function<QCoro::Task<std::optional<Response>>(QUrl)>;

    explicit BrowserTabVideoCoverStore(Fetch fetch, QObject* parent = nullptr);

    // The cover of a video id produced by youTubeVideoID.
    QCoro::Task<std::optional<QImage>> image(QString videoID);

    int count() const { return int(m_images.size()); }
    bool holds(const QString& videoID) const { return m_images.contains(videoID); }
    bool hasFailed(const QString& videoID) const { return m_failedIDs.contains(videoID); }

private:
    void remember(const QImage& image, const QString& videoID);

    Fetch m_fetch;
    QHash<QString, QImage> m_images;
    QSet<QString> m_failedIDs;
    QList<QString> m_order;
};

} // namespace quaymark

namespace quaymark::BrowserTabVideoCover {

// The picture of a tab outside private windows whose address names a video: its cover fitted to
// the preview's 16:10 canvas (shrunk to 480 points when fitting fails); every other tab, and a
// video without a cover, through `window`. Called on the main thread, like the store.
BrowserTabPreviewCaptureService::ImageCapture coverOrWindowCapture(std::shared_ptr<BrowserTabVideoCoverStore> store,
                                                                   BrowserTabPreviewCaptureService::ImageCapture window);

// Plain HTTPS GETs, each only while `allowed` says yes: nothing cached or kept, no redirects
// followed, at most 2 s without data and 3 s in all, bodies of at most 8 MB. Main thread.
BrowserTabVideoCoverStore::Fetch networkFetch(std::function<bool()> allowed);
inline constexpr int requestTimeoutMilliseconds = 2000;
inline constexpr int resourceTimeoutMilliseconds = 3000;
inline constexpr qint64 maximumCoverBytes = 8 * 1024 * 1024;

} // namespace quaymark::BrowserTabVideoCover
