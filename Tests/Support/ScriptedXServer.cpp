#include "Support/ScriptedXServer.hpp"

#include <QtEndian>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quaymark::testing {

namespace {

constexpr quint8 kQueryExtension = 98;
constexpr quint8 kGetInputFocus = 43;
constexpr quint8 kXISelectEvents = 46;
constexpr quint8 kXIQueryVersion = 47;
constexpr quint8 kXIQueryDevice = 48;

qsizetype padded(qsizetype size)
{
    return (size + 3) & ~qsizetype(3);
}

bool readAll(int fd, char* into, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= got;
    }
    return true;
}

struct Bytes {
    QByteArray data;
    explicit Bytes(qsizetype size) : data(size, '\0') {}
    Bytes& u8(qsizetype at, quint8 value)
    {
        data[at] = char(value);
        return *this;
    }
    Bytes& u16(qsizetype at, quint16 value)
    {
        qToLittleEndian(value, data.data() + at);
        return *this;
    }
    Bytes& u32(qsizetype at, quint32 value)
    {
        qToLittleEndian(value, data.data() + at);
        return *this;
    }
};

// A 32-byte reply header with the client's sequence number.
Bytes reply(quint16 sequence)
{
    Bytes bytes(32);
    bytes.u8(0, 1).u16(2, sequence);
    return bytes;
}

} // namespace

ScriptedXServer::ScriptedXServer(Script script) : m_script(std::move(script))
{
    // A display number no server holds: its lock file taken (as an X server takes it, so that none
    // starts on it meanwhile) and the abstract socket the client library tries first.
    for (int number = 700 + int(::getpid() % 200); number < 1000; ++number) {
        const QByteArray lock = QByteArray("/tmp/.X") + QByteArray::number(number) + "-lock";
        const int lockFd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0)
            continue;
        const QByteArray pid = QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + '\n';
        const bool written = ::write(lockFd, pid.constData(), size_t(pid.size())) == pid.size();
        ::close(lockFd);
        const QByteArray name = QByteArray("/tmp/.X11-unix/X") + QByteArray::number(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
        const int listener = written && ::access(name.constData(), F_OK) != 0 ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
        if (listener >= 0 && ::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(listener, 8) == 0) {
            m_listener = listener;
            m_lockFile = lock;
            m_path = ":" + QByteArray::number(number);
            break;
        }
        if (listener >= 0)
            ::close(listener);
        ::unlink(lock.constData());
    }
    if (m_listener >= 0)
        m_acceptor = std::thread([this] { acceptLoop(); });
}

ScriptedXServer::~ScriptedXServer()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::unique_ptr<Client>> clients;
    {
        const std::lock_guard guard(m_lock);
        clients.swap(m_clients);
    }
    for (const auto& client : clients)
        ::shutdown(client->fd, SHUT_RDWR);
    for (const auto& client : clients) {
        if (client->thread.joinable())
            client->thread.join();
        ::close(client->fd);
    }
    if (m_listener >= 0)
        ::close(m_listener);
    if (!m_lockFile.isEmpty())
        ::unlink(m_lockFile.constData());
}

void ScriptedXServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // A short wait: the destructor's stop is seen within it.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto client = std::make_unique<Client>();
        client->fd = fd;
        Client* raw = client.get();
        const std::lock_guard guard(m_lock);
        m_clients.push_back(std::move(client));
        ++m_accepted;
        raw->thread = std::thread([this, raw] { serve(*raw); });
    }
}

QByteArray ScriptedXServer::setupReply() const
{
    const QByteArray vendor("Scripted");
    Bytes fixed(40);
    fixed.u8(0, 1).u16(2, 11).u16(4, 0);
    fixed.u32(8, 1).u32(12, 0x00400000).u32(16, 0x001fffff).u32(20, 0).u16(24, quint16(vendor.size())).u16(26, 0xffff);
    fixed.u8(28, 1).u8(29, 1).u8(30, 0).u8(31, 0).u8(32, 32).u8(33, 32).u8(34, 8).u8(35, 255);
    Bytes format(8);
    format.u8(0, 24).u8(1, 32).u8(2, 32);
    Bytes screen(40);
    screen.u32(0, rootWindow).u32(4, 0x20).u32(8, 0xffffff).u32(12, 0).u32(16, 0).u16(20, 1920).u16(22, 1080).u16(24, 508).u16(26, 286);
    screen.u16(28, 1).u16(30, 1).u32(32, 0x21).u8(36, 0).u8(37, 0).u8(38, 24).u8(39, 1);
    Bytes depth(8);
    depth.u8(0, 24).u16(2, 1);
    Bytes visual(24);
    visual.u32(0, 0x21).u8(4, 4).u8(5, 8).u16(6, 256).u32(8, 0xff0000).u32(12, 0xff00).u32(16, 0xff);
    QByteArray rest = fixed.data.mid(8) + vendor + QByteArray(padded(vendor.size()) - vendor.size(), '\0') + format.data
                      + screen.data + depth.data + visual.data;
    Bytes head(8);
    head.u8(0, 1).u16(2, 11).u16(4, 0).u16(6, quint16(rest.size() / 4));
    return head.data + rest;
}

void ScriptedXServer::serve(Client& client)
{
    // The client's opening: byte order, version, then its authorisation's name and data.
    char opening[12];
    if (!readAll(client.fd, opening, sizeof opening) || opening[0] != 'l')
        return;
    const qsizetype nameSize = qFromLittleEndian<quint16>(opening + 6);
    const qsizetype dataSize = qFromLittleEndian<quint16>(opening + 8);
    QByteArray authorisation(padded(nameSize) + padded(dataSize), '\0');
    if (!readAll(client.fd, authorisation.data(), authorisation.size()) || !writeAll(client, setupReply()))
        return;
    for (;;) {
        char head[4];
        if (!readAll(client.fd, head, sizeof head))
            break;
        const qsizetype words = qFromLittleEndian<quint16>(head + 2);
        // A big request (length 0) is more than any of these clients sends.
        if (words == 0)
            break;
        QByteArray request(words * 4, '\0');
        std::memcpy(request.data(), head, sizeof head);
        if (!readAll(client.fd, request.data() + 4, request.size() - 4))
            break;
        {
            const std::lock_guard guard(m_lock);
            m_requests << request;
        }
        if (!answer(client, request))
            break;
    }
    const std::lock_guard guard(client.writing);
    client.open = false;
}

bool ScriptedXServer::answer(Client& client, const QByteArray& request)
{
    quint16 sequence = 0;
    {
        const std::lock_guard guard(client.writing);
        sequence = ++client.sequence;
    }
    const auto major = quint8(request[0]);
    const auto minor = quint8(request[1]);
    if (major == kQueryExtension) {
        const qsizetype size = qFromLittleEndian<quint16>(request.constData() + 4);
        const QByteArray name = request.mid(8, size);
        Bytes bytes = reply(sequence);
        if (name == "XInputExtension")
            bytes.u8(8, 1).u8(9, m_script.inputOpcode).u8(10, 66).u8(11, 129);
        return writeAll(client, bytes.data);
    }
    if (major == kGetInputFocus)
        return writeAll(client, reply(sequence).u8(1, 1).u32(8, rootWindow).data);
    if (major == m_script.inputOpcode && minor == kXIQueryVersion)
        return writeAll(client, reply(sequence).u16(8, m_script.inputMajor).u16(10, m_script.inputMinor).data);
    if (major == m_script.inputOpcode && minor == kXIQueryDevice && m_script.deviceReply.size() >= 32) {
        QByteArray bytes = m_script.deviceReply;
        qToLittleEndian<quint16>(sequence, bytes.data() + 2);
        return writeAll(client, bytes);
    }
    if (major == m_script.inputOpcode && minor == kXISelectEvents)
        return true;
    // Anything else: a BadRequest error, as a server without that request answers.
    Bytes error(32);
    error.u8(0, 0).u8(1, 1).u16(2, sequence).u16(8, minor).u8(10, major);
    return writeAll(client, error.data);
}

bool ScriptedXServer::writeAll(Client& client, const QByteArray& bytes)
{
    const std::lock_guard guard(client.writing);
    const char* from = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t sent = ::send(client.fd, from, size_t(left), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        from += sent;
        left -= sent;
    }
    return true;
}

bool ScriptedXServer::sendEvent(QByteArray wire)
{
    if (wire.size() < 32)
        return false;
    Client* newest = nullptr;
    {
        const std::lock_guard guard(m_lock);
        for (const auto& client : m_clients) {
            const std::lock_guard writing(client->writing);
            if (client->open)
                newest = client.get();
        }
    }
    if (!newest)
        return false;
    {
        const std::lock_guard guard(newest->writing);
        qToLittleEndian<quint16>(newest->sequence, wire.data() + 2);
    }
    return writeAll(*newest, wire);
}

QList<QByteArray> ScriptedXServer::requests(quint8 major, int minor) const
{
    const std::lock_guard guard(m_lock);
    QList<QByteArray> found;
    for (const QByteArray& request : m_requests)
        if (quint8(request[0]) == major && (minor < 0 || quint8(request[1]) == minor))
            found << request;
    return found;
}

} // namespace quaymark::testing
