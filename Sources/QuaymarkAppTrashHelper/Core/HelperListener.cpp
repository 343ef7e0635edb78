#include "HelperListener.hpp"

#include "AppTrashHelperRecordReceiver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// "uid=1000 pid=4242" of a connection's peer as SO_PEERCRED has it; "uid=? pid=?" without one.
std::string peerNamed(int socket, uid_t& uid)
{
    struct ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)) {
        uid = static_cast<uid_t>(-1);
        return "uid=? pid=?";
    }
    uid = credentials.uid;
    return "uid=" + std::to_string(credentials.uid) + " pid=" + std::to_string(credentials.pid);
}

} // namespace

HelperListener::HelperListener(AppTrashHelperFileDescriptor listening, HelperAdmission admission, HelperRecheck recheck,
                               HelperRequestHandler handler, HelperJournal journal, HelperListenerLimits limits)
    : m_listening(std::move(listening)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_admission(std::move(admission)),
      m_recheck(std::move(recheck)),
      m_handler(std::move(handler)),
      m_journal(std::move(journal)),
      m_limits(limits)
{
}

HelperListener::~HelperListener()
{
    for (auto& [id, connection] : m_threads) {
        if (connection.thread.joinable())
            connection.thread.join();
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
        found->second.thread.join();
        m_threads.erase(found);
        m_held = m_threads.size();
        if (m_threads.empty())
            m_idleSince = std::chrono::steady_clock::now();
    }
}

int HelperListener::run()
{
    if (!m_listening.isOpen() || !m_wake.isOpen())
        return 1;
    m_idleSince = std::chrono::steady_clock::now();
    for (;;) {
        // With no connection open, wait no longer than the idle time-out has left.
        int timeout = -1;
        if (m_threads.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_idleSince + m_limits.idleTimeout
                                                                                    - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
        }
        struct pollfd waits[2] = {{m_listening.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeout);
        if (ready < 0) {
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
        if (!(waits[0].revents & POLLIN)) {
            if (m_threads.empty() && std::chrono::steady_clock::now() >= m_idleSince + m_limits.idleTimeout) {
                m_journal("ending: no connection for " + std::to_string(m_limits.idleTimeout.count()) + " ms");
                break;
            }
            continue;
        }
        AppTrashHelperFileDescriptor connection(::accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.isOpen())
            continue;
        uid_t uid = 0;
        std::string who = peerNamed(connection.get(), uid);
        std::lock_guard lock(m_lock);
        if (m_threads.size() >= m_limits.maxConnections) {
            m_journal("refused a connection " + who + ": " + std::to_string(m_limits.maxConnections) + " are served already");
            continue;
        }
        const auto ofUid = static_cast<std::size_t>(
            std::count_if(m_threads.begin(), m_threads.end(), [uid](const auto& entry) { return entry.second.uid == uid; }));
        if (ofUid >= m_limits.maxConnectionsPerUid) {
            m_journal("refused a connection " + who + ": its user has " + std::to_string(ofUid) + " connections already");
            continue;
        }
        const std::uint64_t id = m_nextID++;
        ++m_waitingAdmission;
        m_threads.emplace(id, Connection{std::thread([this, id, who, socket = std::move(connection)]() mutable { serve(id, std::move(socket), who); }),
                                         uid});
        m_held = m_threads.size();
    }
    m_listening.reset();
    for (auto& [id, connection] : m_threads)
        connection.thread.join();
    m_threads.clear();
    m_held = 0;
    return 0;
}

std::size_t HelperListener::connectionsHeld() const
{
    return m_held;
}

void HelperListener::finished(std::uint64_t id)
{
    {
        std::lock_guard lock(m_lock);
        m_finishedThreads.push_back(id);
    }
    wake();
}

bool HelperListener::waitForRecord(int socket) const
{
    const auto deadline = std::chrono::steady_clock::now() + m_limits.idleTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd readable{socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000)));
        if (ready > 0)
            return true;
        if (ready == 0 && left.count() <= 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return true; // the receive that follows reports it
    }
}

void HelperListener::serve(std::uint64_t id, AppTrashHelperFileDescriptor socket, const std::string& who)
{
    std::expected<HelperPeer, HelperAdmissionRefusal> peer = m_admission(socket.get());
    if (!peer) {
        m_journal("refused a connection " + who + ": " + std::string(toText(peer.error())));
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
    const std::string admitted = "uid=" + std::to_string(peer->uid) + " pid=" + std::to_string(peer->pid);
    std::vector<std::uint8_t> record;
    for (;;) {
        if (!waitForRecord(socket.get())) {
            m_journal("closed a connection " + admitted + ": it sent nothing for " + std::to_string(m_limits.idleTimeout.count()) + " ms");
            break;
        }
        const AppTrashHelperReceived received = receiveAppTrashHelperRecord(socket.get(), record, false);
        if (received.status == AppTrashHelperReceiveStatus::refused) {
            m_journal("record refused " + admitted + ": longer than a message may be, or passing descriptors; the connection is closed");
            break;
        }
        if (received.status == AppTrashHelperReceiveStatus::closed) {
            // An empty record reads like the end; only a peer that has not hung up sent one.
            if (!view.clientHasHungUp())
                m_journal("record refused " + admitted + ": an empty record; the connection is closed");
            break;
        }
        if (received.status != AppTrashHelperReceiveStatus::record)
            break;
        if (m_recheck) {
            if (const auto still = m_recheck(*peer); !still) {
                m_journal("closed a connection " + admitted + ": " + std::string(toText(still.error())));
                break;
            }
        }
        {
            std::lock_guard lock(m_lock);
            ++m_requestsInFlight;
        }
        const std::optional<std::vector<std::uint8_t>> reply = m_handler(std::span<const std::uint8_t>(record.data(), received.size), view);
        if (reply && !reply->empty() && ::send(socket.get(), reply->data(), reply->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply->size()))
            m_journal("a reply to " + admitted + " was not sent: " + std::strerror(errno));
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
