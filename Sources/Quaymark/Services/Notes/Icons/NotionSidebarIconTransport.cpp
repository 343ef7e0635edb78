#include "Services/Notes/Icons/NotionSidebarIconTransport.hpp"

#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"

#include <QAuthenticator>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <deque>

namespace quaymark {

namespace {

// Keeps no cookie and offers none.
class NoteIconCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The address a host resolves to that the policy allows; the first such one.
struct NoteIconHostLookup {
    QString host;
    quint16 port = 0;
    NotionSidebarIconTransport::AddressPolicy allowed;
    std::shared_ptr<std::optional<QHostAddress>> result = std::make_shared<std::optional<QHostAddress>>();

    bool await_ready()
    {
        QHostAddress literal;
        if (!literal.setAddress(host))
            return false;
        if (allowed(literal, port))
            *result = literal;
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QHostInfo::lookupHost(host, QCoreApplication::instance(),
                              [result = result, allowed = allowed, port = port, handle](const QHostInfo& info) {
                                  if (info.error() == QHostInfo::NoError) {
                                      for (const QHostAddress& address : info.addresses()) {
                                          if (allowed(address, port)) {
                                              *result = address;
                                              break;
                                          }
                                      }
                                  }
                                  handle.resume();
                              });
    }
    std::optional<QHostAddress> await_resume() const { return *result; }
};

quint16 noteIconPort(const QUrl& url)
{
    return quint16(url.port(url.scheme() == QLatin1String("http") ? 80 : 443));
}

} // namespace

// The manager, and the downloads running and waiting per host.
struct NotionSidebarIconTransport::Session {
    QNetworkAccessManager manager;
    QHash<QString, int> running;
    QHash<QString, std::deque<std::coroutine_handle<>>> waiting;

    Session()
    {
        manager.setCookieJar(new NoteIconCookieJar(&manager));
        manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        manager.setAutoDeleteReplies(false);
    }

    // Suspends while the host has its connections in use.
    struct Slot {
        Session* session;
        QString host;
        bool await_ready() const { return session->running.value(host) < connectionsPerHost; }
        void await_suspend(std::coroutine_handle<> handle) { session->waiting[host].push_back(handle); }
        void await_resume() const { ++session->running[host]; }
    };
    void release(const QString& host)
    {
        if (--running[host] <= 0)
            running.remove(host);
        auto it = waiting.find(host);
        if (it == waiting.end())
            return;
        const std::coroutine_handle<> next = it->front();
        it->pop_front();
        if (it->empty())
            waiting.erase(it);
        QMetaObject::invokeMethod(&manager, [next] { next.resume(); }, Qt::QueuedConnection);
    }
};

NotionSidebarIconTransport::NotionSidebarIconTransport() : NotionSidebarIconTransport(Options{}) {}

NotionSidebarIconTransport::NotionSidebarIconTransport(Options options)
    : m_options(std::move(options))
    , m_session(std::make_shared<Session>())
{
    if (!m_options.addressAllowed)
        m_options.addressAllowed = [](const QHostAddress& address, quint16) { return RemoteFaviconLoader::isPublicAddress(address); };
    if (!m_options.hopAllowed)
        m_options.hopAllowed = [](const QUrl& url, bool) { return isAllowedHop(url); };
}

NotionSidebarIconTransport::~NotionSidebarIconTransport() = default;

bool NotionSidebarIconTransport::isAllowedHop(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userName().isEmpty()
           && url.password().isEmpty();
}

QCoro::Task<std::optional<QByteArray>> NotionSidebarIconTransport::download(QUrl url)
{
    const std::shared_ptr<Session> session = m_session;
    const Options options = m_options;
    if (!options.hopAllowed(url, false))
        co_return std::nullopt;
    // Awaiters are named: no temporary in an awaited expression.
    NoteIconHostLookup lookup{url.host(), noteIconPort(url), options.addressAllowed};
    const std::optional<QHostAddress> address = co_await lookup;
    if (!address)
        co_return std::nullopt;

    const QString hostKey = url.host().toLower();
    Session::Slot slot{session.get(), hostKey};
    co_await slot;
    QNetworkRequest request = RemoteFaviconLoader::pinnedRequest(url, *address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setTransferTimeout(int(requestTimeout.count()));
    request.setRawHeader("User-Agent", RemoteFaviconLoader::userAgent);

    QNetworkReply* reply = session->manager.get(request);
    auto body = std::make_shared<QByteArray>();
    auto refused = std::make_shared<bool>(false);
    auto redirected = std::make_shared<bool>(false);
    const qint64 cap = options.maximumBytes;
    QPointer<QNetworkReply> guard(reply);
    auto refuse = [refused, guard] {
        if (std::exchange(*refused, true))
            return;
        if (guard)
            guard->abort();
    };
    QTimer::singleShot(resourceTimeout, reply, refuse);
    QObject::connect(&session->manager, &QNetworkAccessManager::authenticationRequired, reply,
                     [reply, refuse](QNetworkReply* asking, QAuthenticator*) {
                         if (asking == reply)
                             refuse();
                     });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, cap] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return; // the redirect is checked on its own
        if (status != 200 || (length.isValid() && length.toLongLong() > cap))
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refuse, cap] {
        const QByteArray chunk = reply->readAll();
        if (body->size() + chunk.size() > cap) {
            refuse();
            return;
        }
        body->append(chunk);
    });
    // A redirect waits until its target was checked like the first address.
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [guard, options, refuse, redirected](const QUrl& target) -> void {
                         if (!options.hopAllowed(target, true)) {
                             refuse();
                             return;
                         }
                         *redirected = true;
                         [](QPointer<QNetworkReply> guard, QUrl target, NotionSidebarIconTransport::AddressPolicy allowed,
                            std::function<void()> refuse) -> QCoro::Task<void> {
                             NoteIconHostLookup lookup{target.host(), noteIconPort(target), allowed};
                             const std::optional<QHostAddress> address = co_await lookup;
                             if (!guard)
                                 co_return;
                             if (!address) {
                                 refuse();
                                 co_return;
                             }
                             Q_EMIT guard->redirectAllowed();
                         }(guard, target, options.addressAllowed, refuse);
                     });

    if (!reply->isFinished()) {
        auto finished = qCoro(reply, &QNetworkReply::finished);
        co_await finished;
    }
    session->release(hostKey);

    std::optional<QByteArray> result;
    if (!*refused && reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
        && options.hopAllowed(reply->url(), *redirected)) {
        const QByteArray rest = reply->readAll();
        if (body->size() + rest.size() <= cap) {
            body->append(rest);
            result = *body;
        }
    }
    reply->deleteLater();
    co_return result;
}

} // namespace quaymark
