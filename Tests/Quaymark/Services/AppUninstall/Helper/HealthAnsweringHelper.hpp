#pragma once

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperMessage.hpp"

#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace quaymark::testing {

// A helper on a temporary socket that answers health checks while it is healthy and stays
// silent otherwise; it runs on the test's event loop.
class HealthAnsweringHelper {
public:
    HealthAnsweringHelper()
    {
        path = m_folder.filePath(QStringLiteral("helper.sock"));
        m_listening = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        struct sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (::bind(m_listening, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_listening, 8) != 0)
            return;
        m_accepting = std::make_unique<QSocketNotifier>(m_listening, QSocketNotifier::Read);
        QObject::connect(m_accepting.get(), &QSocketNotifier::activated, [this] {
            const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            auto reading = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(reading.get(), &QSocketNotifier::activated, [this, fd] { serve(fd); });
            m_connections.push_back({fd, std::move(reading)});
        });
    }
    ~HealthAnsweringHelper()
    {
        m_connections.clear();
        m_accepting.reset();
        ::close(m_listening);
    }

    bool healthy = true;
    // The protocol version a healthy helper answers with.
    std::int64_t version = 1;
    int checks = 0;
    QString path;

private:
    struct Connection {
        int fd;
        std::unique_ptr<QSocketNotifier> notifier;
        Connection(int descriptor, std::unique_ptr<QSocketNotifier> reading) : fd(descriptor), notifier(std::move(reading)) {}
        Connection(Connection&&) = default;
        ~Connection()
        {
            if (notifier) {
                notifier.reset();
                ::close(fd);
            }
        }
    };

    void serve(int fd)
    {
        std::vector<std::uint8_t> packet(AppTrashHelperConstants::kMaxMessageBytes + 1);
        const ssize_t size = ::recv(fd, packet.data(), packet.size(), 0);
        if (size <= 0) {
            for (Connection& connection : m_connections) {
                if (connection.fd == fd && connection.notifier)
                    connection.notifier->setEnabled(false);
            }
            return;
        }
        const auto request = decodeAppTrashHelperRequest(std::span<const std::uint8_t>(packet.data(), static_cast<std::size_t>(size)));
        if (!request || request->operation != AppTrashHelperOperation::healthCheck)
            return;
        ++checks;
        if (!healthy)
            return;
        const auto reply = encodeAppTrashHelperReply(appTrashHelperHealthReply(request->id, version));
        ::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
    }

    QTemporaryDir m_folder;
    int m_listening = -1;
    std::unique_ptr<QSocketNotifier> m_accepting;
    std::vector<Connection> m_connections;
};

} // namespace quaymark::testing
