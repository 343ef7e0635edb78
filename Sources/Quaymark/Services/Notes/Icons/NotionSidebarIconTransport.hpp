#pragma once

#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace quaymark {

// Note icons over HTTPS. Every hop is checked before it is asked: the first address and each
// redirect target must be https with a host and no user or password, and the host must resolve
// to a public address (no loopback, link-local or private one); the first request goes to the
// checked address. No cookies, no cache, no credentials (an authentication request ends the
// download); 3 s without data or 5 s in all end it, as do a status other than 200, a declared
// length over 1 MiB and a body that grows past it while streaming. At most 2 connections a host.
// Requests run on the main thread's event loop.
class NotionSidebarIconTransport final : public NotionSidebarIconDownloads {
public:
    static constexpr Duration requestTimeout = Duration(3000);
    static constexpr Duration resourceTimeout = Duration(5000);
    static constexpr int connectionsPerHost = 2;
    static constexpr int maximumRedirects = 5;

    using AddressPolicy = std::function<bool(const QHostAddress& address, quint16 port)>;
    // Whether a hop may be asked; `redirect` is false for the first address.
    using HopPolicy = std::function<bool(const QUrl& url, bool redirect)>;

    struct Options {
        AddressPolicy addressAllowed; // empty: public addresses only
        HopPolicy hopAllowed;         // empty: isAllowedHop
        qint64 maximumBytes = NotionSidebarImageCache::maximumDownloadBytes;
    };

    NotionSidebarIconTransport();
    explicit NotionSidebarIconTransport(Options options);
    ~NotionSidebarIconTransport() override;

    QCoro::Task<std::optional<QByteArray>> download(QUrl url) override;

    // https, a host, no user and no password.
    static bool isAllowedHop(const QUrl& url);

    struct Session;

private:
    Options m_options;
    std::shared_ptr<Session> m_session;
};

} // namespace quaymark
