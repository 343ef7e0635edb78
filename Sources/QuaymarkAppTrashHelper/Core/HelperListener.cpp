#include "HelperListener.hpp"

#include "AppTrashHelperRecordReceiver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quaymark::helper {

bool HelperConnectionView::clientHasHungUp() const
{
    struct pollfd state{socket, POLLRDHUP, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

HelperListener::HelperListener(AppTrashHelperFileDescriptor listening, HelperAdmission admission, HelperRequestHandler handler, HelperJournal journal)
    : m_listening(std::move(listening)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_admission(std::move(admission)),
      m_handler(std::move(handler)),
      m_journal(std::move(journal))
{
}

HelperListener::~HelperListener()
{
    for (auto& [id, thread] : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void HelperListener::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof(one));
}

bool HelperListener::shouldEndLocked() const
{
    return m_anyAdmitted && m_admitted.empty() && m_requestsInFlight == 0 && m_waitingAdmission == 0;
}

void HelperListener::joinFinished()
{
    std::vector<std::uint64_t> done;
    {
        std::lock_guard lock(m_lock);
        done.swap(m_finishedThreads);
    }
    for (std::uint64_t id : done) {
        auto found = m_threads.find(id);
        if (found == m_threads.end())
            continue;
        found->second.join();
        m_threads.erase(found);
    }
}

int HelperListener::run()
{
    if (!m_listening.isOpen() || !m_wake.isOpen())
        return 1;
    for (;;) {
        struct pollfd waits[2] = {{m_listening.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            m_journal(std::string("listening failed: ") + std::strerror(errno));
            return 1;
        }
        if (waits[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wake.get(), &count, sizeof(count));
        }
        joinFinished();
        {
            std::lock_guard lock(m_lock);
            if (shouldEndLocked())
                break;
        }
        if (!(waits[0].revents & POLLIN))
            continue;
        AppTrashHelperFileDescriptor connection(::accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.isOpen())
            continue;
        std::lock_guard lock(m_lock);
        if (m_threads.size() >= maxConnections) {
            m_journal("refused a connection: " + std::to_string(maxConnections) + " are served already");
            continue;
        }
        const std::uint64_t id = m_nextID++;
        ++m_waitingAdmission;
        m_threads.emplace(id, std::thread([this, id, socket = std::move(connection)]() mutable { serve(id, std::move(socket)); }));
    }
    m_listening.reset();
    for (auto& [id, thread] : m_threads)
        thread.join();
    m_threads.clear();
    return 0;
}

void HelperListener::finished(std::uint64_t id)
{
    {
        std::lock_guard lock(m_lock);
        m_finishedThreads.push_back(id);
    }
    wake();
}

void HelperListener::serve(std::uint64_t id, AppTrashHelperFileDescriptor socket)
{
    std::expected<HelperPeer, HelperAdmissionRefusal> peer = m_admission(socket.get());
    if (!peer) {
        m_journal(std::string("refused a connection: ") + std::string(toText(peer.error())));
        std::lock_guard lock(m_lock);
        --m_waitingAdmission;
        socket.reset();
        m_finishedThreads.push_back(id);
        wake();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        --m_waitingAdmission;
        m_admitted.emplace(id, socket.get());
        m_anyAdmitted = true;
    }
    const HelperConnectionView view{*peer, socket.get()};
    std::vector<std::uint8_t> record;
    for (;;) {
        const AppTrashHelperReceived received = receiveAppTrashHelperRecord(socket.get(), record, false);
        if (received.status == AppTrashHelperReceiveStatus::refused) {
            m_journal("record refused uid=" + std::to_string(peer->uid) + " pid=" + std::to_string(peer->pid)
                      + ": longer than a message may be, or passing descriptors; the connection is closed");
            break;
        }
        if (received.status != AppTrashHelperReceiveStatus::record)
            break;
        {
            std::lock_guard lock(m_lock);
            ++m_requestsInFlight;
        }
        const std::optional<std::vector<std::uint8_t>> reply = m_handler(std::span<const std::uint8_t>(record.data(), received.size), view);
        if (reply && !reply->empty() && ::send(socket.get(), reply->data(), reply->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply->size()))
            m_journal(std::string("a reply was not sent: ") + std::strerror(errno));
        std::lock_guard lock(m_lock);
        --m_requestsInFlight;
        if (!reply)
            break;
    }
    std::lock_guard lock(m_lock);
    m_admitted.erase(id);
    socket.reset();
    m_finishedThreads.push_back(id);
    wake();
}

int socketFromActivation()
{
    const char* listenPid = std::getenv("LISTEN_PID");
    const char* listenFds = std::getenv("LISTEN_FDS");
    long pid = 0;
    long count = 0;
    const bool named = listenPid && listenFds
        && std::from_chars(listenPid, listenPid + std::strlen(listenPid), pid).ec == std::errc()
        && std::from_chars(listenFds, listenFds + std::strlen(listenFds), count).ec == std::errc();
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (!named || pid != static_cast<long>(::getpid()) || count != 1)
        return -1;
    constexpr int fd = 3;
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
        return -1;
    length = sizeof(listening);
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

std::expected<AppTrashHelperFileDescriptor, std::string> listenAt(const std::string& path)
{
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return std::unexpected("the socket path is empty or too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return std::unexpected("something other than a socket stands at " + path);
        ::unlink(path.c_str());
    }
    AppTrashHelperFileDescriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return std::unexpected(std::string("no socket: ") + std::strerror(errno));
    if (::bind(socket.get(), reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(socket.get(), 16) != 0)
        return std::unexpected("cannot listen at " + path + ": " + std::strerror(errno));
    return socket;
}

} // namespace quaymark::helper
