#include "Services/NowPlaying/ChromePlaybackArtworkLoader.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

namespace quaymark {

namespace chrome_playback_artwork_detail {

const QString shortLinkHost = QStringLiteral("youtu.be");
const QString videoSiteDomain = QStringLiteral("youtube.com");
const QString thumbnailAddress = QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg");
const QString temporaryPrefix = QStringLiteral("quaymark-artwork");

quint16 defaultPort(const QUrl& url)
{
    return static_cast<quint16>(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

} // namespace chrome_playback_artwork_detail

// The loader's transfers, on a thread of their own: one host check, one GET without redirects,
// cookies or cache, capped in size and time.
class ChromePlaybackArtworkNetwork final : public QObject {
public:
    ChromePlaybackArtworkNetwork(RemoteFaviconLoader::AddressPolicy addressAllowed, qint64 maximumBytes,
                                 std::function<void(const ChromePlaybackArtworkTarget&, bool)> finished)
        : m_addressAllowed(std::move(addressAllowed)), m_maximumBytes(maximumBytes), m_finished(std::move(finished))
    {
    }

    void download(const ChromePlaybackArtworkTarget& target, Duration timeout)
    {
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        }
        const QUrl url = target.remoteURL;
        const quint16 port = chrome_playback_artwork_detail::defaultPort(url);
        if (QHostAddress literal; literal.setAddress(url.host())) {
            if (!m_addressAllowed(literal, port))
                return done(target, false);
            return get(target, timeout);
        }
        QPointer<ChromePlaybackArtworkNetwork> self(this);
        QHostInfo::lookupHost(url.host(), this, [this, self, target, timeout, port](const QHostInfo& info) {
            if (!self)
                return;
            bool allowed = info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
            for (const QHostAddress& address : info.addresses())
                allowed = allowed && m_addressAllowed(address, port);
            if (!allowed)
                return done(target, false);
            get(target, timeout);
        });
    }

private:
    void done(const ChromePlaybackArtworkTarget& target, bool written)
    {
        if (m_finished)
            m_finished(target, written);
    }

    void get(const ChromePlaybackArtworkTarget& target, Duration timeout)
    {
        QNetworkRequest request(target.remoteURL);
        request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(RemoteFaviconLoader::userAgent));
        request.setTransferTimeout(static_cast<int>(timeout.count()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        QNetworkReply* reply = m_manager->get(request);
        struct State {
            QByteArray body;
            bool failed = false;
        };
        auto state = std::make_shared<State>();
        QTimer::singleShot(timeout, reply, [reply, state] {
            state->failed = true;
            reply->abort();
        });
        connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maximum = m_maximumBytes] {
            if (state->failed)
                return;
            state->body += reply->readAll();
            if (state->body.size() > maximum) {
                state->failed = true;
                state->body.clear();
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, state, target] {
            reply->deleteLater();
            if (!state->failed && reply->isOpen())
                state->body += reply->readAll();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool usable = !state->failed && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299
                && state->body.size() > ChromePlaybackArtworkLoader::minimumBytes && state->body.size() <= m_maximumBytes;
            bool written = false;
            if (usable)
                written = QuaymarkAtomicFile::write(target.cachePath, state->body, chrome_playback_artwork_detail::temporaryPrefix)
                              .has_value();
            done(target, written);
        });
    }

    RemoteFaviconLoader::AddressPolicy m_addressAllowed;
    qint64 m_maximumBytes;
    std::function<void(const ChromePlaybackArtworkTarget&, bool)> m_finished;
    QNetworkAccessManager* m_manager = nullptr;
};

ChromePlaybackArtworkLoader::ChromePlaybackArtworkLoader(Options options)
    : m_networkAccessAllowed(std::move(options.networkAccessAllowed))
    , m_folder(options.folder.isEmpty() ? defaultFolder() : options.folder)
    , m_thread(std::make_unique<QThread>())
{
    RemoteFaviconLoader::AddressPolicy policy = options.addressAllowed
        ? std::move(options.addressAllowed)
        : [](const QHostAddress& address, quint16) { return RemoteFaviconLoader::isPublicAddress(address); };
    m_thread->setObjectName(QStringLiteral("Quaymark.ChromePlaybackArtwork"));
    m_network = new ChromePlaybackArtworkNetwork(std::move(policy), options.maximumBytes, std::move(options.finished));
    // The thread starts with the first download: a program that fetches no artwork holds no
    // thread for it.
    m_network->moveToThread(m_thread.get());
}

ChromePlaybackArtworkLoader::~ChromePlaybackArtworkLoader()
{
    if (!m_thread->isRunning()) {
        delete m_network;
        return;
    }
    QMetaObject::invokeMethod(m_network, [network = m_network] { delete network; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void ChromePlaybackArtworkLoader::prefetch(const std::optional<QUrl>& artworkURL, const QUrl& pageURL, Duration timeout)
{
    if (!m_networkAccessAllowed || !m_networkAccessAllowed())
        return;
    const auto found = target(artworkURL, pageURL);
    if (!found || isCached(found->cachePath))
        return;
    QFile::remove(found->cachePath);
    std::call_once(m_threadStarted, [this] { m_thread->start(); });
    QMetaObject::invokeMethod(
        m_network, [network = m_network, target = *found, timeout] { network->download(target, timeout); }, Qt::QueuedConnection);
}

std::optional<QString> ChromePlaybackArtworkLoader::youtubeVideoID(const QUrl& pageURL)
{
    using namespace chrome_playback_artwork_detail;
    const QString host = pageURL.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (host == shortLinkHost) {
        const QStringList pieces = pageURL.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return pieces.isEmpty() ? std::nullopt : std::optional(pieces.first());
    }
    if (!host.contains(videoSiteDomain))
        return std::nullopt;
    for (const auto& [name, value] : QUrlQuery(pageURL).queryItems(QUrl::FullyDecoded)) {
        if (name != QLatin1String("v"))
            continue;
        return value.isEmpty() ? std::nullopt : std::optional(value);
    }
    return std::nullopt;
}

QString ChromePlaybackArtworkLoader::sanitizedKey(const QString& key)
{
    QString sanitized = key;
    for (QChar& c : sanitized) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return sanitized.left(maximumKeyLength);
}

std::optional<ChromePlaybackArtworkTarget> ChromePlaybackArtworkLoader::target(const std::optional<QUrl>& artworkURL,
                                                                               const QUrl& pageURL, const QString& folder)
{
    using namespace chrome_playback_artwork_detail;
    const auto id = youtubeVideoID(pageURL);
    std::optional<QUrl> remote = artworkURL;
    if (id) {
        const QUrl thumbnail(thumbnailAddress.arg(*id));
        if (thumbnail.isValid())
            remote = thumbnail;
    }
    if (!remote || !remote->isValid())
        return std::nullopt;
    const QString scheme = remote->scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    const bool isThumbnail = id && remote->host() == QUrl(thumbnailAddress).host();
    const QString key = isThumbnail ? QStringLiteral("youtube-") + *id
                                    : QStringLiteral("artwork-") + remote->toString(QUrl::FullyEncoded);
    const QString name = QStringLiteral("quaymark-") + sanitizedKey(key) + (isThumbnail ? QStringLiteral(".jpg") : QStringLiteral(".img"));
    return ChromePlaybackArtworkTarget{*remote, QDir(folder).filePath(name)};
}

bool ChromePlaybackArtworkLoader::isCached(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > minimumBytes;
}

QString ChromePlaybackArtworkLoader::defaultFolder()
{
    const QuaymarkFolders folders = QuaymarkFolders::fromEnvironment();
    return folders.runtime().value_or(folders.cache());
}

} // namespace quaymark
