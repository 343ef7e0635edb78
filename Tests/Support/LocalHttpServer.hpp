#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>

namespace quaymark::testing {

// A small HTTP/1.1 responder on the loopback address, on a thread of its own (the code under test
// may block the test's thread while it asks). Answers the routes it was given, 404 otherwise, and
// records every request it received. Listens on one port per call of `listen`.
class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::chrono::milliseconds delay{0}; // before anything is sent
        bool stallAfterHeaders = false;     // sends the head and then nothing more
        std::chrono::milliseconds trickle{0}; // when set, the body goes one byte per interval
    };
    struct Request {
        quint16 port = 0;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    LocalHttpServer()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }

    ~LocalHttpServer()
    {
        QMetaObject::invokeMethod(m_context, [context = m_context] { delete context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // A new listening port on 127.0.0.1; 0 when none could be opened.
    quint16 listen() { return listen(QHostAddress(QHostAddress::LocalHost)); }

    // A listening socket on the given loopback address and port (0: any free one); the port, or 0
    // when it could not be opened.
    quint16 listen(const QHostAddress& address, quint16 wanted = 0)
    {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            m_context,
            [this, &port, address, wanted] {
                auto* server = new QTcpServer(m_context);
                if (!address.isLoopback() || !server->listen(address, wanted)) {
                    delete server;
                    return;
                }
                port = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                    while (QTcpSocket* socket = server->nextPendingConnection())
                        serve(socket, server->serverPort());
                });
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

    // "http://127.0.0.1:<port>/"
    static QString origin(quint16 port) { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }

    void route(quint16 port, const QByteArray& target, Response response)
    {
        QMutexLocker locker(&m_lock);
        m_routes.insert(key(port, target), std::move(response));
    }

    QList<Request> requests() const
    {
        QMutexLocker locker(&m_lock);
        return m_requests;
    }

    int count(quint16 port, const QByteArray& target) const
    {
        QMutexLocker locker(&m_lock);
        return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& request) {
            return request.port == port && request.target == target;
        }));
    }

    int countOnPort(quint16 port) const
    {
        QMutexLocker locker(&m_lock);
        return static_cast<int>(
            std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& request) { return request.port == port; }));
    }

private:
    static QByteArray key(quint16 port, const QByteArray& target) { return QByteArray::number(port) + ' ' + target; }

    void serve(QTcpSocket* socket, quint16 port)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, port, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request request;
            request.port = port;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            Response response;
            {
                QMutexLocker locker(&m_lock);
                m_requests << request;
                response = m_routes.value(key(port, request.target), Response{404, "not found", {}, {}, false});
            }
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delay, socket, [guarded, response] {
                if (!guarded)
                    return;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
                head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                head += "Connection: close\r\n";
                for (const auto& [name, value] : response.headers)
                    head += name + ": " + value + "\r\n";
                head += "\r\n";
                guarded->write(head);
                if (response.stallAfterHeaders)
                    return;
                if (response.trickle.count() > 0) {
                    auto* timer = new QTimer(guarded);
                    auto sent = std::make_shared<qsizetype>(0);
                    QObject::connect(timer, &QTimer::timeout, guarded, [guarded, timer, sent, body = response.body] {
                        if (*sent >= body.size()) {
                            timer->stop();
                            guarded->disconnectFromHost();
                            return;
                        }
                        guarded->write(body.mid((*sent)++, 1));
                    });
                    timer->start(response.trickle);
                    return;
                }
                guarded->write(response.body);
                guarded->disconnectFromHost();
            });
        });
    }

    QThread m_thread;
    QObject* m_context = nullptr;
    mutable QMutex m_lock;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};

} // namespace quaymark::testing
