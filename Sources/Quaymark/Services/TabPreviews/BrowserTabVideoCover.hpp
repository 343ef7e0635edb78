#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quaymark {

// Pages of the video site are previewed by the video's cover picture rather than a screenshot.
namespace BrowserTabVideoCover {

inline constexpr auto shortLinkHost = "youtu.be";
inline constexpr auto siteDomain = "youtube.com";
inline constexpr auto thumbnailHost = "i.ytimg.com";
// The cover sizes asked for, best first.
inline const QStringList sizeVariants{QStringLiteral("maxresdefault"), QStringLiteral("mqdefault")};
inline constexpr double previewAspectRatio = 1.6;
inline constexpr int canvasWidth = 480;

// The 11-character video id of a watch, short-link, shorts, live or embed address; none otherwise.
std::optional<QString> youTubeVideoID(const std::optional<QString>& address);
// "https://<thumbnail host>/vi/<id>/<variant>.jpg".
QUrl coverURL(const QString& videoID, const QString& variant);
// The cover centred on a black canvas 480 wide with the given width ÷ height; none for a ratio
// not above 0, an empty image or a canvas too tall to make.
std::optional<QImage> fitted(const QImage& image, double aspectRatio);

} // namespace BrowserTabVideoCover

// Covers fetched in this run: at most 40, the oldest stored leaving first; an id whose every size
// failed is never asked again. Nothing is kept on disk. Main thread.
class BrowserTabVideoCoverStore {
public:
    // The body of a plain GET when the answer was HTTP status 200; none on any failure.
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl)>;

    static constexpr int maximumEntries = 40;
    static constexpr int requestTimeoutMilliseconds = 2000;  // without data
    static constexpr int resourceTimeoutMilliseconds = 3000; // per transfer
    static constexpr qint64 maximumBodyBytes = 4 * 1024 * 1024;

    explicit BrowserTabVideoCoverStore(Fetch fetch);

    // The cover of an id that `youTubeVideoID` produced, from memory or fetched now.
    QCoro::Task<std::optional<QImage>> image(QString videoID);

    bool hasFailed(const QString& videoID) const { return m_state->failedIDs.contains(videoID); }
    int count() const { return int(m_state->order.size()); }

    // GETs through `manager` (ephemeral: no cookies, no cache) while `allowed` says yes, with the
    // time-outs and body cap above. The manager must outlive the fetches; main thread.
    static Fetch networkFetch(QNetworkAccessManager* manager, std::function<bool()> allowed);

private:
    struct State {
        QHash<QString, QImage> images;
        QSet<QString> failedIDs;
        QList<QString> order;
    };

    Fetch m_fetch;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quaymark
