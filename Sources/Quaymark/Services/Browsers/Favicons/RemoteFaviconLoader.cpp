#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QHostInfo>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quaymark {

// ---- Collector ----------------------------------------------------------------------------------

void GenericRemoteFaviconCollector::enter()
{
    std::lock_guard locker(m_lock);
    ++m_pendingChains;
}

void GenericRemoteFaviconCollector::leave()
{
    {
        std::lock_guard locker(m_lock);
        --m_pendingChains;
    }
    m_changed.notify_all();
}

void GenericRemoteFaviconCollector::markStarted()
{
    {
        std::lock_guard locker(m_lock);
        m_started = true;
    }
    m_changed.notify_all();
}

void GenericRemoteFaviconCollector::store(const QString& origin, const QByteArray& data)
{
    std::lock_guard locker(m_lock);
    if (!m_ended.load() && !m_dataByOrigin.contains(origin))
        m_dataByOrigin.insert(origin, data);
}

void GenericRemoteFaviconCollector::waitForChains(Duration wait)
{
    std::unique_lock locker(m_lock);
    m_changed.wait_until(locker, std::chrono::steady_clock::now() + wait, [this] { return m_started || m_ended.load(); });
    // Counted from the moment the last chain was started.
    m_changed.wait_until(locker, std::chrono::steady_clock::now() + wait,
                         [this] { return m_ended.load() || (m_started && m_pendingChains <= 0); });
}

void GenericRemoteFaviconCollector::end()
{
    {
        std::lock_guard locker(m_lock);
        m_ended.store(true);
    }
    m_changed.notify_all();
}

QHash<QString, QByteArray> GenericRemoteFaviconCollector::dataByOrigin() const
{
    std::lock_guard locker(m_lock);
    return m_dataByOrigin;
}

// ---- One fetch pass, on the network thread ------------------------------------------------------

namespace {

// Ephemeral: a cookie set by one answer is never sent with the next.
class RemoteFaviconRefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

struct RemoteFaviconTransfer {
    std::optional<RemoteFaviconResponse> response;
    std::optional<QByteArray> body;
};

quint16 remoteFaviconPort(const QUrl& url)
{
    return static_cast<quint16>(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

} // namespace

class RemoteFaviconPass final : public QObject {
public:
    RemoteFaviconPass(std::shared_ptr<GenericRemoteFaviconCollector> collector, const RemoteFaviconLoader::Limits& limits,
                      RemoteFaviconLoader::AddressPolicy addressAllowed, RemoteFaviconLoader::HostResolver resolveHost,
                      QObject* parent)
        : QObject(parent)
        , m_collector(std::move(collector))
        , m_limits(limits)
        , m_addressAllowed(std::move(addressAllowed))
        , m_resolveHost(std::move(resolveHost))
        , m_manager(new QNetworkAccessManager(this))
    {
        m_manager->setCookieJar(new RemoteFaviconRefusingCookieJar(m_manager));
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_manager->setStrictTransportSecurityEnabled(false);
        // The checked address is connected to directly: a proxy would connect by name on its own.
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    // Starts the request chain of one site; a site whose addresses cannot be built starts none.
    void scheduleRemoteFaviconRequest(const QString& origin)
    {
        auto chain = std::make_shared<Chain>();
        chain->origin = origin;
        chain->bases = RemoteFaviconLoader::requestBases(origin);
        if (chain->bases.isEmpty())
            return;
        chain->siteHost = chain->bases.first().host();
        if (!iconURL(*chain).isValid())
            return;
        m_collector->enter();
        requestIcon(chain);
    }

    // The pass's wait is over: every transfer still running is cancelled and every chain ends.
    void invalidate()
    {
        m_invalidated = true;
        for (int id : std::as_const(m_lookupIDs))
            QHostInfo::abortHostLookup(id);
        m_lookupIDs.clear();
        const auto lookups = std::exchange(m_pendingLookups, {});
        for (const auto& waiting : lookups)
            for (const auto& verdict : waiting)
                verdict(std::nullopt);
        const QList<QNetworkReply*> replies(m_replies.cbegin(), m_replies.cend());
        for (QNetworkReply* reply : replies)
            if (m_replies.contains(reply))
                reply->abort();
        deleteLater();
    }

private:
    struct Chain {
        QString origin;
        QString siteHost;
        QList<QUrl> bases;
        qsizetype baseIndex = 0;
        QList<QUrl> candidates;
        bool ended = false;
    };
    using ChainRef = std::shared_ptr<Chain>;
    using Done = std::function<void(RemoteFaviconTransfer)>;

    static QUrl iconURL(const Chain& chain)
    {
        return QUrl(chain.bases[chain.baseIndex].toString() + QStringLiteral("favicon.ico"));
    }

    void finishChain(const ChainRef& chain)
    {
        if (chain->ended)
            return;
        chain->ended = true;
        m_collector->leave();
    }

    bool accept(const ChainRef& chain, const RemoteFaviconTransfer& transfer)
    {
        const auto data = RemoteFaviconLoader::decodedImageData(transfer.body, transfer.response, m_limits.maximumIconBytes);
        if (!data)
            return false;
        m_collector->store(chain->origin, *data);
        return true;
    }

    void requestIcon(const ChainRef& chain)
    {
        const QUrl base = chain->bases[chain->baseIndex];
        fetch(iconURL(*chain), chain->siteHost, base.scheme(), m_limits.maximumIconBytes,
              [this, chain](const RemoteFaviconTransfer& transfer) {
                  if (m_collector->hasEnded())
                      return finishChain(chain);
                  if (accept(chain, transfer))
                      return finishChain(chain);
                  // No answer at all over https: the site is asked over its own http.
                  if (!transfer.response && chain->baseIndex + 1 < chain->bases.size()) {
                      ++chain->baseIndex;
                      return requestIcon(chain);
                  }
                  requestPage(chain);
              });
    }

    void requestPage(const ChainRef& chain)
    {
        const QUrl page = chain->bases[chain->baseIndex];
        fetch(page, chain->siteHost, page.scheme(), m_limits.maximumPageBytes,
              [this, chain, page](const RemoteFaviconTransfer& transfer) {
                  if (m_collector->hasEnded() || !transfer.body)
                      return finishChain(chain);
                  QStringDecoder decoder(QStringDecoder::Utf8);
                  const QString text = decoder.decode(*transfer.body);
                  if (decoder.hasError())
                      return finishChain(chain);
                  const QUrl base = transfer.response && transfer.response->url.isValid() ? transfer.response->url : page;
                  const QString scheme = base.scheme();
                  chain->candidates = RemoteFaviconLoader::faviconURLs(
                      text, base, m_limits.maximumCandidates, [site = chain->siteHost, scheme](const QUrl& url) {
                          return RemoteFaviconLoader::isAllowedTarget(url, site, scheme);
                      });
                  loadFirstValidFavicon(chain, 0, scheme);
              });
    }

    void loadFirstValidFavicon(const ChainRef& chain, qsizetype index, const QString& scheme)
    {
        if (index >= chain->candidates.size())
            return finishChain(chain);
        fetch(chain->candidates[index], chain->siteHost, scheme, m_limits.maximumIconBytes,
              [this, chain, index, scheme](const RemoteFaviconTransfer& transfer) {
                  if (m_collector->hasEnded() || accept(chain, transfer))
                      return finishChain(chain);
                  loadFirstValidFavicon(chain, index + 1, scheme);
              });
    }

    // A plain GET of `url` once its host passed the address check, sent to the address that was
    // checked (the name goes as Host header and TLS server name); redirects are followed only on
    // the site, never from https to http, and only to hosts that pass the check too.
    void fetch(const QUrl& url, const QString& siteHost, const QString& scheme, qint64 maximumBytes, Done done)
    {
        fetchHop(url, siteHost, scheme, maximumBytes, m_limits.maximumRedirects, std::move(done));
    }

    void fetchHop(const QUrl& url, const QString& siteHost, const QString& scheme, qint64 maximumBytes,
                  int redirectsLeft, Done done)
    {
        if (m_invalidated || m_collector->hasEnded() || !RemoteFaviconLoader::isAllowedTarget(url, siteHost, scheme))
            return done({});
        checkHost(url, [this, url, siteHost, maximumBytes, redirectsLeft,
                        done = std::move(done)](const std::optional<QHostAddress>& address) {
            if (!address || m_invalidated)
                return done({});
            startTransfer(url, *address, siteHost, maximumBytes, redirectsLeft, done);
        });
    }

    void startTransfer(const QUrl& url, const QHostAddress& address, const QString& siteHost, qint64 maximumBytes,
                       int redirectsLeft, const Done& done)
    {
        QNetworkRequest request = RemoteFaviconLoader::pinnedRequest(url, address);
        request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(RemoteFaviconLoader::userAgent));
        request.setTransferTimeout(static_cast<int>(m_limits.requestIdleTimeout.count()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

        QNetworkReply* reply = m_manager->get(request);
        m_replies.insert(reply);
        struct State {
            QByteArray body;
            bool failed = false;
            bool finished = false;
        };
        auto state = std::make_shared<State>();

        QTimer::singleShot(m_limits.resourceTimeout, reply, [reply, state] {
            state->failed = true;
            reply->abort();
        });
        connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maximumBytes] {
            state->body += reply->readAll();
            if (state->body.size() > maximumBytes) {
                state->failed = true;
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, state, url, siteHost, maximumBytes, redirectsLeft, done] {
                    if (state->finished)
                        return;
                    state->finished = true;
                    m_replies.remove(reply);
                    reply->deleteLater();
                    if (!state->failed && reply->isOpen())
                        state->body += reply->readAll();
                    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                    // Errors below 200 are the transfer's own (refused, timed out, cancelled):
                    // nothing usable came.
                    const bool transportFailed = reply->error() != QNetworkReply::NoError && reply->error() < 200;
                    if (state->failed || transportFailed || !status.isValid())
                        return done({});
                    const int code = status.toInt();
                    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
                    if (code >= 300 && code < 400 && location.isValid() && !location.isEmpty()) {
                        // Resolved against the address as the site names it, then checked like the first.
                        if (redirectsLeft <= 0)
                            return done({});
                        const QUrl target = url.resolved(location);
                        return fetchHop(target, siteHost, url.scheme(), maximumBytes, redirectsLeft - 1, done);
                    }
                    RemoteFaviconTransfer transfer;
                    transfer.response = RemoteFaviconResponse{code, url};
                    if (state->body.size() <= maximumBytes)
                        transfer.body = state->body;
                    done(transfer);
                });
    }

    // The address to connect to for the URL's host, when every address it resolves to may be
    // connected to: the first of them. One answer per host and port for the whole pass.
    void checkHost(const QUrl& url, std::function<void(const std::optional<QHostAddress>&)> verdict)
    {
        const QString host = url.host();
        const quint16 port = remoteFaviconPort(url);
        const QString key = host + QLatin1Char(':') + QString::number(port);
        if (const auto known = m_hostVerdicts.constFind(key); known != m_hostVerdicts.constEnd())
            return verdict(*known);
        if (QHostAddress literal; literal.setAddress(host)) {
            const std::optional<QHostAddress> allowed =
                m_addressAllowed(literal, port) ? std::optional(literal) : std::nullopt;
            m_hostVerdicts.insert(key, allowed);
            return verdict(allowed);
        }
        if (m_resolveHost) {
            const std::optional<QHostAddress> allowed = chosenAddress(m_resolveHost(host), port);
            m_hostVerdicts.insert(key, allowed);
            return verdict(allowed);
        }
        auto& waiting = m_pendingLookups[key];
        waiting.append(std::move(verdict));
        if (waiting.size() > 1)
            return;
        const int id = QHostInfo::lookupHost(host, this, [this, key, port](const QHostInfo& info) {
            m_lookupIDs.remove(info.lookupId());
            const std::optional<QHostAddress> allowed =
                info.error() == QHostInfo::NoError ? chosenAddress(info.addresses(), port) : std::nullopt;
            m_hostVerdicts.insert(key, allowed);
            const auto callbacks = m_pendingLookups.take(key);
            for (const auto& callback : callbacks)
                callback(allowed);
        });
        m_lookupIDs.insert(id);
    }

    std::optional<QHostAddress> chosenAddress(const QList<QHostAddress>& addresses, quint16 port) const
    {
        if (addresses.isEmpty())
            return std::nullopt;
        for (const QHostAddress& address : addresses)
            if (!m_addressAllowed(address, port))
                return std::nullopt;
        return addresses.first();
    }

    std::shared_ptr<GenericRemoteFaviconCollector> m_collector;
    RemoteFaviconLoader::Limits m_limits;
    RemoteFaviconLoader::AddressPolicy m_addressAllowed;
    RemoteFaviconLoader::HostResolver m_resolveHost;
    QNetworkAccessManager* m_manager;
    QSet<QNetworkReply*> m_replies;
    QHash<QString, std::optional<QHostAddress>> m_hostVerdicts;
    QHash<QString, QList<std::function<void(const std::optional<QHostAddress>&)>>> m_pendingLookups;
    QSet<int> m_lookupIDs;
    bool m_invalidated = false;
};

// Owns the passes on the network thread.
class RemoteFaviconNetwork final : public QObject {
public:
    void startPass(const std::shared_ptr<GenericRemoteFaviconCollector>& collector, const QStringList& origins,
                   const RemoteFaviconLoader::Limits& limits, const RemoteFaviconLoader::AddressPolicy& addressAllowed,
                   const RemoteFaviconLoader::HostResolver& resolveHost)
    {
        if (collector->hasEnded()) {
            collector->markStarted();
            return;
        }
        auto* pass = new RemoteFaviconPass(collector, limits, addressAllowed, resolveHost, this);
        m_passes.insert(collector.get(), pass);
        for (const QString& origin : origins)
            pass->scheduleRemoteFaviconRequest(origin);
        collector->markStarted();
    }

    void endPass(const GenericRemoteFaviconCollector* collector)
    {
        if (QPointer<RemoteFaviconPass> pass = m_passes.take(collector))
            pass->invalidate();
    }

    void endAll()
    {
        const auto passes = std::exchange(m_passes, {});
        for (const QPointer<RemoteFaviconPass>& pass : passes)
            if (pass)
                pass->invalidate();
    }

private:
    QHash<const GenericRemoteFaviconCollector*, QPointer<RemoteFaviconPass>> m_passes;
};

// ---- The loader ---------------------------------------------------------------------------------

RemoteFaviconLoader::RemoteFaviconLoader(Options options)
    : m_networkAccessAllowed(std::move(options.networkAccessAllowed))
    , m_clock(options.clock ? *options.clock : SystemClock::shared())
    , m_limits(options.limits)
    , m_addressAllowed(options.addressAllowed ? std::move(options.addressAllowed)
                                              : AddressPolicy([](const QHostAddress& address, quint16) {
                                                    return isPublicAddress(address);
                                                }))
    , m_resolveHost(std::move(options.resolveHost))
    , m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("RemoteFaviconNetwork"));
    m_network = new RemoteFaviconNetwork;
    // The thread starts with the first pass: a program that fetches no icon holds no thread for it.
    m_network->moveToThread(m_thread.get());
}

RemoteFaviconLoader::~RemoteFaviconLoader()
{
    shutdown();
}

void RemoteFaviconLoader::shutdown()
{
    {
        std::lock_guard locker(m_passesLock);
        if (m_shutDown.exchange(true))
            return;
        for (const auto& weak : std::as_const(m_runningPasses))
            if (auto collector = weak.lock())
                collector->end();
    }
    RemoteFaviconNetwork* network = std::exchange(m_network, nullptr);
    // No pass starts once shut down, so a thread not running now never will.
    if (!m_thread->isRunning()) {
        delete network;
        return;
    }
    if (QThread::currentThread() == m_thread.get()) {
        network->endAll();
        delete network;
        m_thread->quit();
        return;
    }
    QMetaObject::invokeMethod(
        network,
        [network] {
            network->endAll();
            delete network;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QHash<QString, QByteArray> RemoteFaviconLoader::remoteFaviconDataByURL(const QStringList& urls, bool forceRefresh,
                                                                       bool isPrivate)
{
    // Private tabs cause no request, and nothing remembered is handed out for them either.
    if (isPrivate || m_shutDown.load() || !m_networkAccessAllowed || !m_networkAccessAllowed())
        return {};
    // The wait would block the interface (or, on the network thread, the requests themselves).
    const QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == m_thread.get() || (application && QThread::currentThread() == application->thread()))
        return {};

    // One group per site, in the order of first appearance.
    QStringList origins;
    QHash<QString, QStringList> addressesByOrigin;
    for (const QString& url : urls) {
        const auto origin = originPrefix(url);
        if (!origin)
            continue;
        auto& addresses = addressesByOrigin[*origin];
        if (addresses.isEmpty())
            origins << *origin;
        if (!addresses.contains(url))
            addresses << url;
    }
    if (origins.isEmpty())
        return {};

    const QDateTime now = m_clock.now();
    QHash<QString, QByteArray> answered;
    QStringList due;
    {
        QMutexLocker locker(&m_lock);
        for (const QString& origin : std::as_const(origins)) {
            if (!forceRefresh) {
                if (const auto cached = m_cachedRemoteIcons.constFind(origin); cached != m_cachedRemoteIcons.constEnd()) {
                    answered.insert(origin, *cached);
                    continue;
                }
                if (const auto retry = m_remoteRetryAfter.constFind(origin);
                    retry != m_remoteRetryAfter.constEnd() && *retry > now)
                    continue;
            }
            due << origin;
        }
    }

    // The rest stay due for a later call.
    const QStringList kept = due.mid(0, m_limits.maximumSitesPerCall);
    if (!kept.isEmpty()) {
        auto collector = std::make_shared<GenericRemoteFaviconCollector>();
        {
            std::lock_guard locker(m_passesLock);
            if (m_shutDown.load())
                return {};
            m_runningPasses.append(collector);
            if (!m_thread->isRunning())
                m_thread->start();
            QMetaObject::invokeMethod(
                m_network,
                [network = m_network, collector, kept, limits = m_limits, policy = m_addressAllowed,
                 resolve = m_resolveHost] { network->startPass(collector, kept, limits, policy, resolve); },
                Qt::QueuedConnection);
        }
        collector->waitForChains(m_limits.passWait);
        collector->end();
        {
            std::lock_guard locker(m_passesLock);
            m_runningPasses.removeIf([&](const std::weak_ptr<GenericRemoteFaviconCollector>& weak) {
                const auto running = weak.lock();
                return !running || running == collector;
            });
            if (m_shutDown.load())
                return {};
            QMetaObject::invokeMethod(
                m_network, [network = m_network, key = collector.get()] { network->endPass(key); }, Qt::QueuedConnection);
        }

        const QHash<QString, QByteArray> fetched = collector->dataByOrigin();
        QMutexLocker locker(&m_lock);
        if (m_cachedRemoteIcons.size() >= maximumRememberedSites)
            m_cachedRemoteIcons.clear();
        for (const QString& origin : kept) {
            if (const auto data = fetched.constFind(origin); data != fetched.constEnd()) {
                m_cachedRemoteIcons.insert(origin, *data);
                answered.insert(origin, *data);
                m_remoteRetryAfter.remove(origin);
            } else {
                m_remoteRetryAfter.insert(origin, now.addMSecs(m_limits.failureRetryInterval.count()));
            }
        }
    }

    QHash<QString, QByteArray> result;
    for (auto site = answered.constBegin(); site != answered.constEnd(); ++site)
        for (const QString& address : addressesByOrigin.value(site.key()))
            result.insert(address, site.value());
    return result;
}

RemoteFaviconLoader::Lookup RemoteFaviconLoader::lookup(std::weak_ptr<RemoteFaviconLoader> loader)
{
    return [loader = std::move(loader)](const QStringList& urls, bool forceRefresh, bool isPrivate) {
        const auto alive = loader.lock();
        return alive ? alive->remoteFaviconDataByURL(urls, forceRefresh, isPrivate) : QHash<QString, QByteArray>{};
    };
}

// ---- Pure parts ---------------------------------------------------------------------------------

std::optional<QString> RemoteFaviconLoader::originPrefix(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        && scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':'))) // an IPv6 address keeps its brackets
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString prefix = scheme + QStringLiteral("://") + host;
    if (url.port() != -1)
        prefix += QLatin1Char(':') + QString::number(url.port());
    return prefix + QLatin1Char('/');
}

QList<QUrl> RemoteFaviconLoader::requestBases(const QString& origin)
{
    const QUrl url(origin);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && url.port() == -1) {
        QUrl secure = url;
        secure.setScheme(QStringLiteral("https"));
        return {secure, url};
    }
    return {url};
}

std::optional<QString> RemoteFaviconLoader::htmlAttribute(const QString& name, const QString& tagText)
{
    // The name is ours ("rel", "href"); escaped all the same, so no text can change the pattern.
    const QRegularExpression pattern(QStringLiteral("\\b") + QRegularExpression::escape(name)
                                         + QStringLiteral("\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                     QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(tagText);
    if (!match.hasMatch())
        return std::nullopt;
    for (int group = 1; group <= 3; ++group)
        if (match.capturedStart(group) >= 0)
            return match.captured(group);
    return std::nullopt;
}

QList<QUrl> RemoteFaviconLoader::faviconURLs(const QString& pageText, const QUrl& baseURL, int limit,
                                             const std::function<bool(const QUrl&)>& accepts)
{
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption
                                                                                  | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QList<QUrl> found;
    QSet<QString> seen;
    auto matches = linkTag.globalMatch(pageText);
    while (matches.hasNext() && found.size() < limit) {
        const QString tag = matches.next().captured(0);
        const auto rel = htmlAttribute(QStringLiteral("rel"), tag);
        if (!rel)
            continue;
        const QStringList pieces = rel->toLower().split(whiteSpace, Qt::SkipEmptyParts);
        if (std::none_of(pieces.begin(), pieces.end(), [](const QString& piece) { return piece.contains(QLatin1String("icon")); }))
            continue;
        auto href = htmlAttribute(QStringLiteral("href"), tag);
        if (!href)
            continue;
        href->replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#x2F;"), QLatin1String("/"))
            .replace(QLatin1String("&#47;"), QLatin1String("/"));
        const QUrl reference(href->trimmed());
        if (!reference.isValid())
            continue;
        const QUrl absolute = baseURL.resolved(reference);
        const QString scheme = absolute.scheme().toLower();
        if (!absolute.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || absolute.host().isEmpty())
            continue;
        if (accepts && !accepts(absolute))
            continue;
        const QString text = absolute.toString(QUrl::FullyEncoded);
        if (seen.contains(text))
            continue;
        seen.insert(text);
        found << absolute;
    }
    return found;
}

std::optional<QByteArray> RemoteFaviconLoader::decodedImageData(const std::optional<QByteArray>& body,
                                                                const std::optional<RemoteFaviconResponse>& response,
                                                                qint64 maximumBytes)
{
    if (!response || response->statusCode < 200 || response->statusCode > 299)
        return std::nullopt;
    if (!body || body->isEmpty() || body->size() > maximumBytes)
        return std::nullopt;
    QByteArray bytes = *body;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || reader.read().isNull())
        return std::nullopt;
    return body;
}

bool RemoteFaviconLoader::isPublicAddress(const QHostAddress& address)
{
    bool isMapped = false;
    const quint32 mapped = address.toIPv4Address(&isMapped);
    if (address.protocol() == QAbstractSocket::IPv4Protocol || isMapped) {
        const quint32 v4 = mapped;
        const auto within = [v4](quint32 network, int bits) {
            const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
            return (v4 & mask) == (network & mask);
        };
        return !(within(0x00000000, 8)        // this network
                 || within(0x0A000000, 8)     // private
                 || within(0x64400000, 10)    // shared address space
                 || within(0x7F000000, 8)     // loopback
                 || within(0xA9FE0000, 16)    // link-local
                 || within(0xAC100000, 12)    // private
                 || within(0xC0000000, 24)    // protocol assignments
                 || within(0xC0000200, 24)    // documentation
                 || within(0xC0A80000, 16)    // private
                 || within(0xC6120000, 15)    // benchmarking
                 || within(0xC6336400, 24)    // documentation
                 || within(0xCB007100, 24)    // documentation
                 || within(0xE0000000, 4)     // multicast
                 || within(0xF0000000, 4));   // reserved and broadcast
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    const auto prefix = [&v6](std::initializer_list<quint8> bytes, int bits) {
        int index = 0;
        for (const quint8 byte : bytes) {
            const int remaining = bits - index * 8;
            if (remaining <= 0)
                break;
            const quint8 mask = remaining >= 8 ? 0xFF : static_cast<quint8>(0xFF << (8 - remaining));
            if ((v6[index] & mask) != (byte & mask))
                return false;
            ++index;
        }
        return true;
    };
    bool allZeroHead = true;
    for (int i = 0; i < 12; ++i)
        allZeroHead = allZeroHead && v6[i] == 0;
    if (allZeroHead) // unspecified, loopback and the old IPv4-compatible form
        return false;
    if (prefix({0x00, 0x64, 0xFF, 0x9B}, 96)) // NAT64: the embedded IPv4 address decides
        return isPublicAddress(QHostAddress((quint32(v6[12]) << 24) | (quint32(v6[13]) << 16) | (quint32(v6[14]) << 8) | v6[15]));
    return !(prefix({0xFE, 0x80}, 10)                 // link-local
             || prefix({0xFE, 0xC0}, 10)              // site-local
             || prefix({0xFC, 0x00}, 7)               // unique local
             || prefix({0xFF}, 8)                     // multicast
             || prefix({0x01, 0x00, 0, 0, 0, 0, 0, 0}, 64) // discard
             || prefix({0x20, 0x01, 0x0D, 0xB8}, 32)); // documentation
}

bool RemoteFaviconLoader::isOnSite(const QUrl& url, const QString& siteHost)
{
    const QString host = url.host().toLower();
    QString site = siteHost.toLower();
    // The "www." of a site's address is no part of the site: its other subdomains count too.
    if (site.startsWith(QLatin1String("www.")) && site.count(QLatin1Char('.')) >= 2)
        site = site.mid(4);
    if (host.isEmpty() || site.isEmpty())
        return false;
    return host == site || host.endsWith(QLatin1Char('.') + site);
}

bool RemoteFaviconLoader::isAllowedTarget(const QUrl& url, const QString& siteHost, const QString& currentScheme)
{
    if (!url.isValid() || !isOnSite(url, siteHost))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && currentScheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

QNetworkRequest RemoteFaviconLoader::pinnedRequest(const QUrl& url, const QHostAddress& address)
{
    QUrl connectTo(url);
    connectTo.setHost(address.toString());
    QNetworkRequest request(connectTo);
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());
    request.setRawHeader("Host", host);
    request.setPeerVerifyName(url.host());
    // HTTP/2 would name the address, not the host, as the request's authority.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

} // namespace quaymark
