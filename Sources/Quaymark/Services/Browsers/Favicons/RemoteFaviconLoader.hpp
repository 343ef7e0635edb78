#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace quaymark {

class RemoteFaviconNetwork;

// What one transfer answered: whether an HTTP response came at all, its status and final address.
struct RemoteFaviconResponse {
    int statusCode = 0;
    QUrl url;
};

// The first acceptable icon of each site found in one fetch pass, shared by the pass's request
// chains and the waiting call. `pendingChains` counts the chains still running; `ended` is set
// once the waiting call stopped waiting, after which no chain starts another request.
class GenericRemoteFaviconCollector final {
public:
    void enter();
    void leave();
    void markStarted();
    void store(const QString& origin, const QByteArray& data); // the first icon of a site wins
    // Waits for the start of the chains, then up to `wait` for all of them to end.
    void waitForChains(Duration wait);
    void end();
    bool hasEnded() const { return m_ended.load(); }
    QHash<QString, QByteArray> dataByOrigin() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QHash<QString, QByteArray> m_dataByOrigin;
    int m_pendingChains = 0;
    bool m_started = false;
    std::atomic<bool> m_ended{false};
};

// Fetches the favicons of web sites for tabs whose browser keeps none readable: the site's
// "favicon.ico" first, then the icons its start page declares. Remembers per site the icons found
// and leaves a site that yielded none alone for a while. Requests run on a network thread of the
// loader's own; `remoteFaviconDataByURL` blocks its caller (a worker thread) while they run.
//
// Only the tab's own site is asked: icon links and redirects must stay on its host or a subdomain
// of it, an https site is never left for http, and hosts that resolve to loopback, link-local or
// private addresses are refused; the connection goes to the address that was checked, never
// through a proxy. Nothing is fetched for a private tab, nor while
// `networkAccessAllowed` says no (asked at every call). Sessions are ephemeral: no cookies, no
// cache, no credentials.
class RemoteFaviconLoader final {
public:
    // The remembered icons are emptied as a whole when a pass comes to store its results while
    // this many are held.
    static constexpr int maximumRememberedSites = 128;

    struct Limits {
        int maximumSitesPerCall = 8;
        Duration passWait{3500};
        Duration requestIdleTimeout{1500};     // without data
        Duration resourceTimeout{1800};        // per transfer
        Duration failureRetryInterval{30'000}; // a site that yielded nothing
        qint64 maximumPageBytes = 512 * 1024;
        qint64 maximumIconBytes = 1'000'000;
        int maximumCandidates = 4;
        int maximumRedirects = 5;
    };

    // Whether a connection to `address` (resolved from a site's host) on `port` may be made.
    using AddressPolicy = std::function<bool(const QHostAddress& address, quint16 port)>;

    // The addresses a host name resolves to, asked on the loader's network thread.
    using HostResolver = std::function<QList<QHostAddress>(const QString& host)>;

    struct Options {
        std::function<bool()> networkAccessAllowed; // empty: never
        const Clock* clock = nullptr;               // empty: the system clock
        Limits limits;
        AddressPolicy addressAllowed; // empty: public addresses only (tests allow their own server)
        HostResolver resolveHost;     // empty: the system's resolver, asked without blocking
    };

    static constexpr const char* userAgent = "Quaymark/1.0";

    explicit RemoteFaviconLoader(Options options);
    ~RemoteFaviconLoader();
    RemoteFaviconLoader(const RemoteFaviconLoader&) = delete;
    RemoteFaviconLoader& operator=(const RemoteFaviconLoader&) = delete;

    // Page address to icon bytes for the sites that answered, from memory or fetched now. Blocks
    // for up to the pass wait, so it answers nothing on the main thread. Empty for a private tab,
    // while network access is off and after shutdown.
    QHash<QString, QByteArray> remoteFaviconDataByURL(const QStringList& urls, bool forceRefresh, bool isPrivate);

    // The loader as the tab icon service calls it, from any thread; nothing once the loader is gone.
    using Lookup = std::function<QHash<QString, QByteArray>(const QStringList& urls, bool forceRefresh, bool isPrivate)>;
    static Lookup lookup(std::weak_ptr<RemoteFaviconLoader> loader);

    // Cancels every request and releases every waiting call; later calls answer nothing.
    void shutdown();
    bool isShutDown() const { return m_shutDown.load(); }

    // Scheme, "://", host, ":" and port when the address names one, and "/"; http and https only.
    static std::optional<QString> originPrefix(const QString& address);
    // Up to `limit` distinct icon links of a page, in document order, resolved against `baseURL`;
    // `accepts` (when given) drops links before they count.
    static QList<QUrl> faviconURLs(const QString& pageText, const QUrl& baseURL, int limit = 4,
                                   const std::function<bool(const QUrl&)>& accepts = {});
    // The value of one attribute in the text of one tag: double-quoted, single-quoted or bare.
    static std::optional<QString> htmlAttribute(const QString& name, const QString& tagText);
    // The body unchanged when the response is a 2xx HTTP answer and the body a non-empty image of
    // at most `maximumBytes`.
    static std::optional<QByteArray> decodedImageData(const std::optional<QByteArray>& body,
                                                      const std::optional<RemoteFaviconResponse>& response,
                                                      qint64 maximumBytes = 1'000'000);

    // Loopback, link-local, private, shared, unspecified, multicast and reserved addresses are not public.
    static bool isPublicAddress(const QHostAddress& address);
    // `url` is on `siteHost` itself or one of its subdomains (those of the host without "www." too).
    static bool isOnSite(const QUrl& url, const QString& siteHost);
    // Whether a request to `url` may follow from a site reached over `currentScheme`: http or
    // https on the site, and never from https down to http.
    static bool isAllowedTarget(const QUrl& url, const QString& siteHost, const QString& currentScheme);
    // The request for `url` sent to `address`, the one its host was checked at: the address in the
    // URL, the host (and any port the URL names) as Host header, the host as the name the TLS
    // server is asked for and its certificate checked against.
    static QNetworkRequest pinnedRequest(const QUrl& url, const QHostAddress& address);
    // The bases one site is asked through: an http site without a port over https first, then over
    // http; any other site as it is.
    static QList<QUrl> requestBases(const QString& origin);

private:
    std::function<bool()> m_networkAccessAllowed;
    const Clock& m_clock;
    Limits m_limits;
    AddressPolicy m_addressAllowed;
    HostResolver m_resolveHost;

    QMutex m_lock; // the two maps only, never across requests
    QHash<QString, QByteArray> m_cachedRemoteIcons;
    QHash<QString, QDateTime> m_remoteRetryAfter;

    std::atomic<bool> m_shutDown{false};
    std::mutex m_passesLock;
    QList<std::weak_ptr<GenericRemoteFaviconCollector>> m_runningPasses;

    std::unique_ptr<QThread> m_thread;
    RemoteFaviconNetwork* m_network = nullptr; // lives on m_thread
};

} // namespace quaymark
